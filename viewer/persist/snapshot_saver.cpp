// Saving a finished snapshot.
#include "persist/snapshot_saver.h"

#include "common/log.h"
#include "persist/output_target.h"
#include "persist/snapshot_info.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"

#include <frame_writer.h>
#include <image_writers.h>
#include <ply_writer.h>

#include <sorrel/properties.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

namespace {

// Stream buffers between 4 KiB and 1 MiB: large enough that a VGA image
// goes out in a few writes, small enough to be cheap for tiny files.
constexpr std::size_t kMinBuffer = 4096;
constexpr std::size_t kMaxBuffer = 1 << 20;

bool binaryFormat(const SnapshotSettings& s) {
    // Only 0 selects ".raw" images; any other value writes CSV.
    return s.format == 0;
}

// The colour bytes of an RGBA word (bytes R, G, B, A in memory).
exporter::PlyPoint plyPoint(const Point3d& p) {
    std::uint8_t rgba[4];
    // The memcpy takes the bytes in memory order, R then G then B, whatever the host's byte order;
    // alpha is dropped.
    std::memcpy(rgba, &p.attr, sizeof rgba);
    return exporter::PlyPoint{p.x, p.y, p.z, rgba[0], rgba[1], rgba[2]};
}

}  // namespace

// The default clock is std::time, the current wall time in seconds.
SnapshotSaver::SnapshotSaver() : SnapshotSaver(&statvfsSpace, [] { return std::time(nullptr); }) {}

SnapshotSaver::SnapshotSaver(SpaceQuery spaceQuery, Clock now) : space(std::move(spaceQuery)), clock(std::move(now)) {}

// The steps run in a fixed order and stop at the first failure: checks and directory,
// SnapshotInfo.json, depth images and point cloud, IR, then RAW 1-4. A plane whose format has 0
// pixels is skipped without error.
int SnapshotSaver::save(const fs::path& target, const SnapshotSettings& settings, const ImageFormats& formats,
                        const RendererArray& renderers, DevicePipeline* source) {
    const bool binary = binaryFormat(settings);
    int ret = init(target, formats, binary);
    if (ret != Success) {
        VIEWER_LOG("Invalid argument : %d\n", ret);
        return ret;
    }
    ret = saveInfoJson(settings, formats, source);
    if (ret != Success) {
        VIEWER_LOG("Failed to save json : %d\n", ret);
        return ret;
    }
    // Deviation files are written only for snapshots of two or more frames; a single frame gives
    // only the mean file.
    const bool deviation = settings.frame_count > 1;
    const auto saveImage = [&](std::size_t slot) {
        DrawImage* r = renderers[slot].get();
        return binary ? saveBin(formats[slot], r, slot, deviation) : saveCsv(formats[slot], r, slot, deviation);
    };
    if (formats[Depth].pixels != 0) {
        if ((ret = saveImage(Depth)) != Success) {
            VIEWER_LOG("Failed to save Depth : ret=%d\n", ret);
            return ret;
        }
        // The point cloud is written only when the depth plane is present, right after its images.
        // dynamic_cast yields null when the slot does not hold a DrawPcd, and savePcd reports that
        // as NullPointer.
        if ((ret = savePcd(dynamic_cast<DrawPcd*>(renderers[kDrawPcd].get()), settings.ply_binary)) != Success) {
            VIEWER_LOG("Failed to save Point Cloud : ret=%d\n", ret);
            return ret;
        }
    }
    if (formats[Ir].pixels != 0 && (ret = saveImage(Ir)) != Success) {
        VIEWER_LOG("Failed to save IR : ret=%d\n", ret);
        return ret;
    }
    for (std::size_t slot = RawG1; slot <= RawG4; ++slot) {
        if (formats[slot].pixels != 0 && (ret = saveImage(slot)) != Success) {
            // With RawG1 at slot 2, slot − 1 gives the RAW number in the log, so slot 2 logs
            // "RAW1".
            VIEWER_LOG("Failed to save RAW%zu : ret=%d\n", slot - 1, ret);
            return ret;
        }
    }
    return Success;
}

// The space check must fill sizes before any file is opened, and createDirectory sets dir, which
// every later writer joins names onto. No directory is made when a check fails.
int SnapshotSaver::init(const fs::path& target, const ImageFormats& formats, bool binary) {
    int ret = checkFilePath(target);
    if (ret != Success) {
        VIEWER_LOG("checkFilePath error : ret=%d\n", ret);
        return ret;
    }
    ret = checkDiskCapacity(target, formats, binary);
    if (ret != Success) {
        VIEWER_LOG("checkDispCapacity error : ret=%d\n", ret);
        return ret;
    }
    ret = createDirectory(target);
    if (ret != Success) {
        VIEWER_LOG("createDirectory error : ret=%d\n", ret);
    }
    return ret;
}

int SnapshotSaver::checkFilePath(const fs::path& target) { return checkTargetDirectory(target, __func__); }

int SnapshotSaver::checkDiskCapacity(const fs::path& target, const ImageFormats& formats, bool binary) {
    std::uint64_t available = 0;
    // A failing query returns before sizes is reset, so estimates() still holds the previous
    // save's figures.
    if (space(target, available) != Success) {
        return Failed;
    }
    sizes = Estimates{};
    for (std::size_t slot = 0; slot < kImageKinds; ++slot) {
        const std::uint64_t p = formats[slot].pixels;
        const std::uint64_t h = formats[slot].height;
        if (p != 0) {
            // A binary file is the plane's byte size. CSV allows 6 bytes per mean value and 9 per
            // deviation value, plus 2 per row. For a 640 × 480 CSV mean that is 6 × 307,200 + 960
            // = 1,844,160 bytes.
            sizes.mean[slot] = binary ? formats[slot].size : 6 * p + 2 * h;
            sizes.deviation[slot] = binary ? formats[slot].size : 9 * p + 2 * h;
        }
    }
    if (formats[Depth].pixels != 0) {
        // The estimate is 154 bytes per depth pixel plus 179, in 64-bit arithmetic; 640 × 480
        // gives 47,308,979 bytes.
        sizes.pointCloud = 154 * std::uint64_t{formats[Depth].pixels} + 179;
        // The depth deviation counts toward the total even when frame_count is 1 and no deviation
        // file is written.
        sizes.total += sizes.mean[Depth] + sizes.deviation[Depth] + sizes.pointCloud;
    }
    // The RAW planes count as four times the first one's mean, whether or not the other three are
    // present. An absent plane contributes 0.
    sizes.total += sizes.mean[Ir] + 4 * sizes.mean[RawG1];

    return checkFreeSpace(available, sizes.total, __func__);
}

int SnapshotSaver::createDirectory(const fs::path& target) {
    // The name has one-second resolution, so two saves within the same second ask for the same
    // directory.
    const std::string name = localTimeName(clock(), "Snapshot_%Y%m%d_%H%M%S", __func__);
    if (name.empty()) {
        return Failed;
    }
    const fs::path path = target / name;
    int r = 0;
    do {
        // mkdir is retried when a signal interrupts it; any other error ends the loop.
        r = ::mkdir(path.c_str(), 0777);
    } while (r != 0 && errno == EINTR);
    // An existing directory is refused rather than reused, so this snapshot never mixes its files
    // with an earlier one's. The caller sees InvalidArgument.
    if (r != 0 && errno == EEXIST) {
        VIEWER_LOG("%s is already exists\n", path.c_str());
        return InvalidArgument;
    }
    if (r != 0) {
        VIEWER_LOG("create_directory(%s) failed\n", path.c_str());
        return Failed;
    }
    // dir changes only on success.
    dir = path;
    return Success;
}

int SnapshotSaver::saveInfoJson(const SnapshotSettings& settings, const ImageFormats& formats, DevicePipeline* pl) {
    if (pl == nullptr) {
        VIEWER_LOG("PlFw object is null\n");
        return InvalidArgument;
    }
    SnapshotSource src;
    std::uint8_t modeId = 0;
    std::vector<ModeInfo> modes;
    // Properties are read one by one, and the first failure's Result is returned as it stands.
    // This is how save can return codes beyond its own.
    Result r = pl->getCamProperty(CMD_DEV_INFO, &src.device);
    if (r != Success) {
        VIEWER_LOG("CMD_DEV_INFO error : %d\n", r);
        return r;
    }
    if ((r = pl->getCamProperty(CMD_LENS_INFO, &src.lens)) != Success) {
        VIEWER_LOG("CMD_LENS_INFO error : %d\n", r);
        return r;
    }
    if ((r = pl->getCamProperty(CMD_FOV, &src.fov)) != Success) {
        VIEWER_LOG("CMD_FOV error : %d\n", r);
        return r;
    }
    if ((r = pl->getCamProperty(CMD_MODE, &modeId)) != Success) {
        VIEWER_LOG("CMD_MODE error : %d\n", r);
        return r;
    }
    if ((r = pl->getCamProperty(CMD_MODE_LIST, &modes)) != Success) {
        VIEWER_LOG("CMD_MODE_LIST error : %d\n", r);
        return r;
    }
    // The mode list is searched for the current mode id. An id missing from the list fails before
    // the JSON is written.
    const auto mode = std::find_if(modes.begin(), modes.end(), [&](const ModeInfo& m) { return m.id == modeId; });
    if (mode == modes.end()) {
        VIEWER_LOG("Invalid mode id : %u\n", static_cast<unsigned>(modeId));
        return Failed;
    }
    src.mode = *mode;
    // This relies on dir from createDirectory, so it must run after init.
    const fs::path file = dir / "SnapshotInfo.json";
    if (!writeJsonFile(file, buildSnapshotInfo(settings, formats, src))) {
        VIEWER_LOG("Failed to save %s\n", file.c_str());
        return Failed;
    }
    return Success;
}

template <typename Write>
int SnapshotSaver::saveImages(const ImageFormat& format, DrawImage* renderer, std::size_t slot, bool deviation,
                              const char* extension, Write write) {
    if (renderer == nullptr) {
        VIEWER_LOG("Renderer of slot %zu is null\n", slot);
        return NullPointer;
    }
    const auto kind = static_cast<ImageKind>(slot);
    struct File {
        std::string name;
        std::uint64_t estimate;
        const std::vector<std::uint16_t>& (DrawImage::*image)() const;
        const char* what;
    };
    // Index 0 is the mean file and index 1 the deviation file; the loop takes only the first when
    // deviation is false.
    const File files[] = {
        {exporter::imageFileBase(kind) + extension, sizes.mean[slot], &DrawImage::samples, "Ave"},
        {exporter::deviationFileBase(kind) + extension, sizes.deviation[slot], &DrawImage::deviation, "Std"},
    };
    for (std::size_t i = 0; i < (deviation ? 2u : 1u); ++i) {
        const File& f = files[i];
        std::ofstream out;
        {
            // The lock is held across the size check, the open and the write. The drawing stage
            // therefore cannot replace the image between its validation and its output.
            std::lock_guard lock(renderer->mutex());
            const std::vector<std::uint16_t>& image = (renderer->*f.image)();
            // An image that does not match the plane's format (the snapshot
            // was ended, or the format changed) is neither read past its end
            // nor left behind as an empty file.
            if (image.size() != format.pixels || format.pixels != std::uint32_t{format.width} * format.height) {
                VIEWER_LOG("Image of %s does not match its format : %zu samples for %ux%u\n", f.name.c_str(),
                           image.size(), static_cast<unsigned>(format.width), static_cast<unsigned>(format.height));
                return Failed;
            }
            if (openFile(dir / f.name, f.estimate, out) != Success) {
                VIEWER_LOG("Failed to open(%s)\n", f.what);
                return Failed;
            }
            // The writers get only a data pointer and the dimensions. The check above guarantees
            // the vector holds exactly width × height samples.
            write(out, image.data(), format.width, format.height);
        }
        // Closing flushes the buffer, so errors from writing or from the final flush show only
        // after close. Closing here also releases streamBuffer before the next openFile resizes
        // it.
        out.close();
        if (!out) {
            VIEWER_LOG("Failed to write(%s)\n", f.what);
            return Failed;
        }
    }
    return Success;
}

int SnapshotSaver::saveBin(const ImageFormat& format, DrawImage* renderer, std::size_t slot, bool deviation) {
    return saveImages(format, renderer, slot, deviation, ".raw", exporter::writeRawImage);
}

int SnapshotSaver::saveCsv(const ImageFormat& format, DrawImage* renderer, std::size_t slot, bool deviation) {
    return saveImages(format, renderer, slot, deviation, ".csv", exporter::writeCsvImage);
}

int SnapshotSaver::savePcd(DrawPcd* renderer, bool binary) {
    if (renderer == nullptr) {
        VIEWER_LOG("Renderer of the point cloud is null\n");
        return NullPointer;
    }
    std::ofstream out;
    // The file is opened before the lock is taken. The points are copied under the lock and
    // written after it is released, so the drawing stage waits only for the copy.
    if (openFile(dir / "PointCloud.ply", sizes.pointCloud, out) != Success) {
        VIEWER_LOG("Failed to open Point Cloud\n");
        return Failed;
    }
    std::vector<exporter::PlyPoint> points;
    {
        std::lock_guard lock(renderer->mutex());
        const std::vector<Point3d>& colored = renderer->coloredPoints();
        points.reserve(colored.size());
        std::transform(colored.begin(), colored.end(), std::back_inserter(points), plyPoint);
    }
    exporter::writePly(out, points, binary ? exporter::PlyFormat::BinaryLittleEndian : exporter::PlyFormat::Ascii);
    out.close();
    if (!out) {
        VIEWER_LOG("Failed to write Point Cloud\n");
        return Failed;
    }
    return Success;
}

int SnapshotSaver::openFile(const fs::path& path, std::uint64_t size, std::ofstream& out) {
    // The estimate is clamped to 4 KiB..1 MiB. A 1,844,160-byte CSV estimate gets a 1 MiB buffer,
    // and an estimate of 0 gets 4096 bytes. The one buffer is reused for every file.
    streamBuffer.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, kMinBuffer, kMaxBuffer)));
    // The buffer must be given before the file is opened.
    out.rdbuf()->pubsetbuf(streamBuffer.data(), static_cast<std::streamsize>(streamBuffer.size()));
    // trunc replaces any existing file of that name.
    out.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) {
        VIEWER_LOG("Failed to open : %s\n", path.c_str());
        return Failed;
    }
    return Success;
}

}  // namespace qor::viewer
