// Saving a finished snapshot: under a target directory, a new directory
// "Snapshot_%Y%m%d_%H%M%S" (local time) holding, for each plane present,
// the per-pixel mean ("DepthImg", "IrImg", "RawImg1".."RawImg4") and, for a
// snapshot of more than one frame, the standard deviation in tenths of a
// sample unit ("DepthStd", ...), as ".raw" (little-endian uint16, no header)
// or ".csv" (one line per row, every value followed by a comma, LF); the
// point cloud as "PointCloud.ply" (ASCII with CR LF, or binary little-endian
// as the settings ask) when depth is present; and "SnapshotInfo.json".
//
// One saver per snapshot, used on the viewer's main thread. Renderers are
// read under their own mutex, so a drawing stage that still runs cannot
// change an image while it is written.
#pragma once

#include "device/device_pipeline.h"
#include "persist/disk_space.h"
#include "persist/snapshot_settings.h"
#include "render/renderers.h"

#include <sorrel/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace qor {
class DrawPcd;
}

namespace qor::viewer {

class SnapshotSaver {
public:
    // Seconds since the epoch; the directory is named in the local time of it.
    using Clock = std::function<std::time_t()>;

    // The system's free-space query and clock.
    SnapshotSaver();
    SnapshotSaver(SpaceQuery space, Clock clock);

    // Saves the snapshot held by `renderers` (depth, IR, RAW 1-4, point
    // cloud, as the drawing stage orders them) under `target`, with the
    // current output's `formats` and the source's properties read through
    // `source`. 0 when every file was written; 7 target missing or not a
    // directory; 5 the time-stamped directory exists already (two saves in
    // one second) or `source` is null; 10 not enough free space; 12 and
    // others as the failing step reports. Files written before a failure
    // stay.
    int save(const std::filesystem::path& target, const SnapshotSettings& settings, const ImageFormats& formats,
             const RendererArray& renderers, DevicePipeline* source);

    // The steps of save, each logging its own failures.
    int checkFilePath(const std::filesystem::path& target);
    int checkDiskCapacity(const std::filesystem::path& target, const ImageFormats& formats, bool binary);
    int createDirectory(const std::filesystem::path& target);
    int saveInfoJson(const SnapshotSettings& settings, const ImageFormats& formats, DevicePipeline* source);
    // Mean (and, with `deviation`, deviation) image of plane `slot` (0-5).
    int saveBin(const ImageFormat& format, DrawImage* renderer, std::size_t slot, bool deviation);
    int saveCsv(const ImageFormat& format, DrawImage* renderer, std::size_t slot, bool deviation);
    // The point cloud, as binary little-endian PLY with `binary`, else ASCII.
    int savePcd(DrawPcd* renderer, bool binary = false);
    // Opens `path` for writing, truncating it, with a stream buffer sized
    // from the file's estimated `size` (bytes). Lines ends are the writers'
    // own: this system has no text mode.
    int openFile(const std::filesystem::path& path, std::uint64_t size, std::ofstream& out);

    // The directory createDirectory made (empty before).
    const std::filesystem::path& directory() const { return dir; }

    // Size estimates of checkDiskCapacity, bytes: per plane present (0
    // for the others) the mean and deviation file, the PLY file, and the
    // sum the disk rule counts (depth mean, deviation and PLY, IR mean,
    // four times the first RAW plane's mean).
    struct Estimates {
        std::array<std::uint64_t, kImageKinds> mean{};
        std::array<std::uint64_t, kImageKinds> deviation{};
        std::uint64_t pointCloud = 0;
        std::uint64_t total = 0;
    };
    const Estimates& estimates() const { return sizes; }

private:
    int init(const std::filesystem::path& target, const ImageFormats& formats, bool binary);
    // Writes the plane's images with `write` (raw or CSV) to files with `extension`.
    template <typename Write>
    int saveImages(const ImageFormat& format, DrawImage* renderer, std::size_t slot, bool deviation,
                   const char* extension, Write write);

    SpaceQuery space;
    Clock clock;
    std::filesystem::path dir;
    Estimates sizes;
    std::vector<char> streamBuffer;
};

}  // namespace qor::viewer
