// Reads what the tool shows of a recording through a playback Camera.
#include "recording_summary.h"

#include <sorrel/camera.h>
#include <sorrel/playback.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

namespace qor::cli {

// The checks run in order: the directory, playback device 0, a non-empty play target, then the
// description properties. Each failure leaves a one-line reason in error and returns false, and
// out may already be partly filled.
bool readSummary(const std::filesystem::path& dir, RecordingSummary& out, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = dir.string() + " is not a directory";
        return false;
    }
    const PlayBack::ConfigParam cfg{dir};
    Result r = Failed;
    Camera cam(CameraType::Playback, &cfg, r);
    if (r != Success || cam.openDevice(0) != Success) {
        error = "the playback device could not be opened";
        return false;
    }
    std::filesystem::path target;
    // A recording that opens but reports an empty play target is treated as unreadable.
    if (cam.getProperty(CMD_PLAY_TARGET, &target) != Success || target.empty()) {
        error = dir.string() + " is not a readable recording";
        return false;
    }
    std::vector<ModeInfo> modes;
    std::uint8_t modeId = 0;
    PlayBack::PlayTime time;
    // The chain stops at the first property that fails, leaving later fields of out unchanged.
    if (cam.getProperty(CMD_DEV_INFO, &out.device) != Success || cam.getProperty(CMD_LENS_INFO, &out.lens) != Success ||
        cam.getProperty(CMD_FOV, &out.fov) != Success || cam.getProperty(CMD_MODE_LIST, &modes) != Success ||
        cam.getProperty(CMD_MODE, &modeId) != Success || cam.getProperty(CMD_IMG_KINDS, &out.output) != Success ||
        cam.getProperty(CMD_CAM_FILTER, &out.filters) != Success ||
        cam.getProperty(CMD_IMG_FORMAT, &out.formats) != Success || cam.getProperty(CMD_PLAY_TIME, &time) != Success) {
        error = "the description of " + dir.string() + " could not be read";
        return false;
    }
    const auto it = std::find_if(modes.begin(), modes.end(), [modeId](const ModeInfo& m) { return m.id == modeId; });
    // If the current mode id is not in the list, out.mode keeps whatever it held.
    if (it != modes.end()) {
        out.mode = *it;
    }
    out.path = std::filesystem::absolute(dir, ec);
    out.frames = time.total;
    out.files = 0;
    // Counts the consecutive files RecImage_00000000.raw, RecImage_00000001.raw and so on,
    // stopping at the first gap, so files after a missing index are not counted.
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof(name), "RecImage_%08u.raw", out.files);
        if (!std::filesystem::is_regular_file(dir / name, ec)) {
            break;
        }
        ++out.files;
    }
    return true;
}

const char* outputName(ImgOutKind kind) {
    switch (kind) {
    case DepthOnly:
        return "DepthOnly";
    case IrOnly:
        return "IrOnly";
    case DepthIr:
        return "DepthIr";
    case DepthIrRaw:
        return "DepthIrRaw";
    case RawOnly:
        return "RawOnly";
    }
    // A value that matches none of the named cases gives "unknown".
    return "unknown";
}

// Unsigned 12.20 fixed point divided by 2^20, e.g. 0x00180000 gives 1.5.
double fixed32ToDouble(std::uint32_t v) {
    return v / 1048576.0;
}

double fixed64ToDouble(std::uint64_t v) {
    // Bit 63 is the sign and the other 63 bits are the magnitude scaled by 2^47, e.g. 2^47 gives
    // 1.0 and the same value with bit 63 set gives -1.0.
    const double mag = static_cast<double>(v & ~(1ull << 63)) / 140737488355328.0;
    return (v >> 63) != 0 ? -mag : mag;
}

}  // namespace qor::cli
