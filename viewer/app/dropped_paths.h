// Paths dropped onto the main window: the recording they name, to open in
// the playback target and play.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qor::viewer {

struct DroppedRecording {
    std::filesystem::path recording;  // the recording directory; empty when refused
    std::string refusal;              // why nothing is opened (names the first path)

    bool accepted() const { return refusal.empty(); }
};

// The first of `paths` (UTF-8, as the window system delivers them) that is
// a recording directory or a file inside one (its "RecInfo.json", a
// "RecImage_*.raw", anything) gives the recording. When none does, the
// refusal names the first path and why it is no recording ("does not
// exist", "no RecInfo.json", ...; for a file, why its folder is none).
// Never throws.
DroppedRecording resolveDroppedPaths(const std::vector<std::string>& paths);

}  // namespace qor::viewer
