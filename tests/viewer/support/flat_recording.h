// Recordings with known content for the viewer's tests: the synthetic
// scene's camera description with depth and IR planes whose left and right
// halves are flat, so that the colours on screen are known.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>

namespace qor::viewer::test {

struct FlatRecording {
    std::uint32_t frames = 30;
    std::uint16_t fps = 3000;          // 0.01 frame/s
    std::uint16_t width = 320;
    std::uint16_t height = 240;
    std::uint16_t leftDepth = 1000;    // mm
    std::uint16_t rightDepth = 3000;   // mm
    std::uint16_t ir = 2000;
};

// Writes the recording under the existing directory `target`; its
// directory goes to `dir`. The mode delivers depth and IR (DepthIr) over
// the scene's range (100-7500 mm).
Result writeFlatRecording(const FlatRecording& content, const std::filesystem::path& target, std::filesystem::path& dir);

}  // namespace qor::viewer::test
