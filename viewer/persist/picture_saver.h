// "Save Picture": what the viewer shows, as PNG files in the snapshot
// directory: the depth image as shown (false colour, the depth renderer's
// picture), the IR image (the IR renderer's picture) and the main window
// (read back by the caller). The files of one save share a time stamp:
// "Picture_%Y%m%d_%H%M%S_Depth.png", "..._IR.png", "..._Window.png" (local
// time); a stamp already taken gets "_2", "_3", ... after it, so no file is
// ever replaced.
#pragma once

#include "persist/disk_space.h"
#include "persist/png_file.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace qor {
class DrawImage;
}

namespace qor::viewer {

// The renderer's picture as it is shown (its scale included), copied under
// its mutex; nothing while it has none (no plane of that kind).
std::optional<RgbaPicture> rendererPicture(const DrawImage& renderer);

// The pictures of one save; those not set are not written.
struct PictureSet {
    std::optional<RgbaPicture> depth;
    std::optional<RgbaPicture> ir;
    std::optional<RgbaPicture> window;
};

class PictureSaver {
public:
    using Clock = std::function<std::time_t()>;

    // The system's free-space query and clock.
    PictureSaver();
    PictureSaver(SpaceQuery space, Clock clock);

    // Writes the pictures of `set` into `target`. 0 when all were written;
    // 9 nothing to write; 7 target missing or not a directory; 10 not
    // enough free space (the rule of the snapshot export); 5 no free name
    // for the time stamp; 12 a file could not be written (files written
    // before stay). Every failure is logged.
    int save(const std::filesystem::path& target, const PictureSet& set);

    // The files the last save wrote, in the order depth, IR, window.
    const std::vector<std::filesystem::path>& written() const { return files; }

private:
    SpaceQuery space;
    Clock clock;
    std::vector<std::filesystem::path> files;
};

}  // namespace qor::viewer
