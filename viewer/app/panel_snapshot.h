// "Snapshot Setting": the number of frames a snapshot averages, taking and
// leaving it, and saving the finished snapshot under a chosen directory in
// a chosen image format.
#pragma once

#include "app/app_commands.h"
#include "app/panel_frame.h"
#include "app/viewer_state.h"

#include <array>
#include <cstdint>
#include <string>

namespace qor::viewer {

// "##Snapshot Frame Count": the lines and the frame counts they stand for.
inline constexpr std::array<std::uint8_t, 5> kSnapshotFrameCounts{1, 16, 32, 64, 128};

class SnapshotPanel {
public:
    SnapshotPanel(PathState& paths, WindowState& window, AppCommands& app);

    void Draw(const PanelFrame& f);

    // The frame count of the chosen line.
    std::uint8_t frames() const;

    std::uint16_t frameIndex = 0;                 // line of "##Snapshot Frame Count"
    SnapshotFileFormat fileFormat = kSnapshotBinary;
    bool plyBinary = false;                       // "Binary PLY": the point cloud as binary little-endian PLY
    DirectoryFieldState directory;                // "##Snapshot Directory"

private:
    PathState& paths;
    WindowState& window;
    AppCommands& app;
};

}  // namespace qor::viewer
