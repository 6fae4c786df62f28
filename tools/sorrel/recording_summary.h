// What the tool shows of a recording, read through the playback device.
#pragma once

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::cli {

struct RecordingSummary {
    std::filesystem::path path;
    DeviceInfo device;
    LensInfo lens;
    CamFov fov;
    ModeInfo mode;
    ImgOutKind output = DepthIr;
    CamFilterInfo filters;
    ImageFormats formats{};
    std::uint32_t frames = 0;  // playable frames
    std::uint32_t files = 0;   // image files present
};

// Opens `dir` with the playback device and reads its description. On
// failure `error` says why (the library logs the details).
bool readSummary(const std::filesystem::path& dir, RecordingSummary& out, std::string& error);

// "DepthIrRaw" and so on.
const char* outputName(ImgOutKind kind);
// The camera's fixed-point forms as numbers: 12.20 unsigned, 16.47 sign-magnitude.
double fixed32ToDouble(std::uint32_t v);
double fixed64ToDouble(std::uint64_t v);

}  // namespace qor::cli
