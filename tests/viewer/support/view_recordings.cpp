/*
 * Builds recordings for viewer tests from the sample scene's description. Patch recordings carry
 * depth only, with square patches on a 0xFFFF background and no distortion. Scene recordings carry
 * the sample scene, rendered per frame or once. Both write through writeFrames, which sizes and
 * numbers every plane. cameraPoints converts a depth plane with LensConv under the same
 * description.
 */
#include "view_recordings.h"

#include "sample_scene.h"
#include "sample_writer.h"

#include <sorrel/lens_conv.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace qor::viewer::test {

namespace {

ImageFormat planeFormat(std::uint16_t width, std::uint16_t height) {
    ImageFormat f;
    f.width = width;
    f.height = height;
    f.active_w = width;
    f.active_h = height;
    // For 320×240 this gives 76800 pixels and a size of 153600 bytes at 2 bytes each.
    f.pixels = static_cast<std::uint32_t>(width) * height;
    f.bpp = 2;
    f.size = std::uint64_t{2} * f.pixels;
    return f;
}

// The planes a mode of output kind `kind` delivers; the others stay empty.
void keepPlanesOf(ImgOutKind kind, ImageFormats& formats) {
    // Depth is kept unless the kind is IrOnly or RawOnly. IR is kept for IrOnly, DepthIr and
    // DepthIrRaw, and raw for DepthIrRaw and RawOnly.
    const bool depth = kind != IrOnly && kind != RawOnly;
    const bool ir = kind == IrOnly || kind == DepthIr || kind == DepthIrRaw;
    const bool raw = kind == DepthIrRaw || kind == RawOnly;
    if (!depth) {
        formats[Depth] = ImageFormat{};
    }
    if (!ir) {
        formats[Ir] = ImageFormat{};
    }
    // When raw planes are kept, the loop condition skips the loop entirely.
    for (std::size_t k = RawG1; k < kImageKinds && !raw; ++k) {
        formats[k] = ImageFormat{};
    }
}

// Writes `frames` frames that all carry `fill`'s planes, numbered.
Result writeFrames(const Record::RecInfoParam& info, std::uint32_t frames,
                   const std::function<void(std::uint32_t, Frame&)>& fill, std::filesystem::path& dir) {
    return sample::writeRecording(
        info, frames,
        [&](std::uint32_t n, Frame& frame) {
            fill(n, frame);
            for (std::size_t k = 0; k < kImageKinds; ++k) {
                // Each plane is resized to its format's pixel count, so a cleared format leaves an
                // empty plane whatever `fill` wrote.
                frame.img[k].data.resize(info.formats[k].pixels);
                frame.img[k].info.number = n;
            }
        },
        dir);
}

// The sample scene's description (device, lens, field of view, mode, plane
// formats) for a recording of `frames` at `fps` (0.01 frame/s) with planes
// of width x height pixels under `target`, at most 300 frames a file.
Record::RecInfoParam sampleDescription(std::uint32_t frames, std::uint16_t fps, std::uint16_t width,
                                       std::uint16_t height, const std::filesystem::path& target) {
    sample::SceneParam param;
    param.frames = frames;
    param.fps = fps;
    param.width = width;
    param.height = height;
    // Frames per file are capped at 300; shorter recordings go in one file.
    param.packing = static_cast<std::uint16_t>(std::min<std::uint32_t>(frames, 300));
    Record::RecInfoParam info = sample::SampleScene(param).describe();
    info.target = target;
    return info;
}

}  // namespace

Record::RecInfoParam patchDescription(const PatchRecording& content, const std::filesystem::path& target) {
    Record::RecInfoParam info = sampleDescription(content.frames, content.fps, content.width, content.height, target);
    // No distortion: whether or not the lens stage corrects it, the depth
    // plane reaches the point conversion unchanged.
    info.lens_info.dist[4] = 0;
    info.lens_info.dist[5] = 0;
    // Focal length scales with width (260 at width 320), so width/2/focal is always 0.615 and the
    // pinhole field of view is about 6322 (63.22°) at any width.
    const double focal = 520.0 * content.width / 640.0;
    const double pinholeFov = 2.0 * std::atan(content.width / 2.0 / focal) * 18000.0 / std::numbers::pi;
    // A fovHorz of 0 selects the pinhole value.
    info.fov.horz = content.fovHorz != 0 ? content.fovHorz : static_cast<std::uint16_t>(std::lround(pinholeFov));
    info.mode.img_kinds = {DepthOnly};
    info.mode.range = {100, content.rangeMax};
    // Every format is cleared and only depth is restored, matching DepthOnly.
    info.formats.fill(ImageFormat{});
    info.formats[Depth] = planeFormat(content.width, content.height);
    return info;
}

std::vector<std::uint16_t> patchDepth(const PatchRecording& content) {
    // Samples outside any patch stay 0xFFFF.
    std::vector<std::uint16_t> depth(static_cast<std::size_t>(content.width) * content.height, 0xFFFF);
    const int r = content.radius;
    for (const DepthPatch& p : content.patches) {
        // Each patch is a (2r+1)-sided square centred on (column, row) and clipped to the plane;
        // with r=2, row 10 and column 20 it covers rows 8–12 and columns 18–22. Later patches
        // overwrite earlier ones.
        for (int y = p.row - r; y <= p.row + r; ++y) {
            for (int x = p.column - r; x <= p.column + r; ++x) {
                if (x >= 0 && y >= 0 && x < content.width && y < content.height) {
                    depth[static_cast<std::size_t>(y) * content.width + static_cast<std::size_t>(x)] = p.depth;
                }
            }
        }
    }
    return depth;
}

Result writePatchRecording(const PatchRecording& content, const std::filesystem::path& target,
                           std::filesystem::path& dir) {
    const Record::RecInfoParam info = patchDescription(content, target);
    const std::vector<std::uint16_t> depth = patchDepth(content);
    // Every frame carries the same depth plane.
    return writeFrames(
        info, content.frames,
        [&](std::uint32_t, Frame& frame) { frame.img[Depth].data = depth; },
        dir);
}

Record::RecInfoParam sceneDescription(const SceneRecording& content, const std::filesystem::path& target) {
    Record::RecInfoParam info = sampleDescription(content.frames, content.fps, content.width, content.height, target);
    // The one kind sets both the mode and the planes that are kept.
    info.mode.img_kinds = {content.kind};
    keepPlanesOf(content.kind, info.formats);
    return info;
}

Result writeSceneRecording(const SceneRecording& content, const std::filesystem::path& target,
                           std::filesystem::path& dir) {
    sample::SceneParam param;
    param.width = content.width;
    param.height = content.height;
    param.fps = content.fps;
    const sample::SampleScene scene(param);
    const Record::RecInfoParam info = sceneDescription(content, target);
    Frame still;
    // A still scene is rendered once at frame 0 and copied into every frame; a swinging one is
    // rendered at each n.
    if (!content.swing) {
        scene.render(0, still);
    }
    return writeFrames(
        info, content.frames,
        [&](std::uint32_t n, Frame& frame) {
            if (content.swing) {
                scene.render(n, frame);
            } else {
                for (std::size_t k = 0; k < kImageKinds; ++k) {
                    frame.img[k].data = still.img[k].data;
                    // The info is copied too; writeFrames then overwrites its number with n.
                    frame.img[k].info = still.img[k].info;
                }
            }
        },
        dir);
}

PcdData cameraPoints(const Record::RecInfoParam& info, const std::vector<std::uint16_t>& depth) {
    PcdData out;
    LensConv lens;
    // If the lens parameters or the depth format are rejected, an empty point set is returned.
    if (lens.setLensPrm(info.lens_info, info.fov) != Success || lens.setFormat(info.formats[Depth]) != Success) {
        return out;
    }
    ImageData plane;
    plane.data = depth;
    // The output is sized to one point per depth sample before conversion.
    out.data.resize(depth.size());
    lens.convPcdCamera(plane, out);
    return out;
}

}  // namespace qor::viewer::test
