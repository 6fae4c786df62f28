// Recordings for the tests of the point-cloud view and the RAW window, with
// content whose place on the screen a test can work out:
//
// - patch recordings: a depth plane that is invalid except for small square
//   patches at known pixels and depths, seen through a lens without
//   distortion, so that every patch becomes a small cluster of points at a
//   known place in camera coordinates;
// - scene recordings: the sample scene (floor, wall, box, sphere) with a
//   chosen output kind and plane size, the sphere swinging or held still.
//
// Every frame of a recording carries the same planes unless the scene
// swings, so a test sees the same picture whichever frame is showing.
#pragma once

#include <sorrel/properties.h>
#include <sorrel/record.h>
#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qor::viewer::test {

// A square of (2 * radius + 1)^2 depth pixels centred on (column, row).
struct DepthPatch {
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    std::uint16_t depth = 0;  // mm
};

struct PatchRecording {
    std::uint32_t frames = 900;
    std::uint16_t fps = 1000;       // 0.01 frame/s
    std::uint16_t width = 80;       // plane size, pixels
    std::uint16_t height = 60;
    std::uint16_t rangeMax = 4000;  // the mode's range max, mm (range min 100)
    std::uint16_t fovHorz = 0;      // 0.01 degree; 0: the pinhole's own
    std::uint16_t radius = 1;       // patch half size, pixels
    std::vector<DepthPatch> patches;
};

// Description (device, distortion-free lens, field of view, a DepthOnly
// mode and its depth format) of a patch recording under `target`.
Record::RecInfoParam patchDescription(const PatchRecording& content, const std::filesystem::path& target);
// The depth plane of every frame: 0xFFFF outside the patches.
std::vector<std::uint16_t> patchDepth(const PatchRecording& content);
// Writes the recording under the existing directory `target`; its
// directory goes to `dir`.
Result writePatchRecording(const PatchRecording& content, const std::filesystem::path& target,
                           std::filesystem::path& dir);

struct SceneRecording {
    std::uint32_t frames = 90;
    std::uint16_t fps = 3000;       // 0.01 frame/s
    std::uint16_t width = 640;
    std::uint16_t height = 480;
    ImgOutKind kind = DepthIrRaw;   // the mode's output kind; planes it lacks are left out
    bool swing = true;              // false: every frame is frame 0
};

// Description of a scene recording under `target`.
Record::RecInfoParam sceneDescription(const SceneRecording& content, const std::filesystem::path& target);
Result writeSceneRecording(const SceneRecording& content, const std::filesystem::path& target,
                           std::filesystem::path& dir);

// The point cloud the lens stage makes of `depth` (camera coordinates, no
// distortion correction) with the lens of `info`.
PcdData cameraPoints(const Record::RecInfoParam& info, const std::vector<std::uint16_t>& depth);

}  // namespace qor::viewer::test
