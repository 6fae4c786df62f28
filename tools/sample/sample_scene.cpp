// The sample scene through a distorted VGA lens, as recording frames.
#include "sample_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::sample {

std::uint32_t toFixed32(double value) {
    return static_cast<std::uint32_t>(std::llround(std::clamp(value, 0.0, 4095.999) * 1048576.0));
}

std::uint64_t toFixed64(double value) {
    const double mag = std::min(std::fabs(value), 65535.999);
    const auto bits = static_cast<std::uint64_t>(std::llround(mag * 140737488355328.0));  // 2^47
    return (value < 0 ? (1ull << 63) : 0) | bits;
}

namespace {
// The camera of the sample: focal length 520 pixels at VGA, centred, with
// barrel distortion.
SceneCamera cameraFor(const SceneParam& p) {
    const double scale = p.width / 640.0;
    return SceneCamera{520.0 * scale, (p.width - 1) / 2.0, (p.height - 1) / 2.0, -0.12, 0.03};
}

// The undistorted ray of every pixel: each sees the distorted image point,
// whose radial distortion is undone by fixed-point iteration.
scene::Rays raysOf(const SceneParam& p, const SceneCamera& cam) {
    scene::Rays rays;
    rays.width = p.width;
    rays.height = p.height;
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    rays.x.resize(n);
    rays.y.resize(n);
    for (std::uint32_t v = 0; v < p.height; ++v) {
        for (std::uint32_t u = 0; u < p.width; ++u) {
            const double xd = (u - cam.cx) / cam.focal;
            const double yd = (v - cam.cy) / cam.focal;
            double x = xd, y = yd;
            for (int i = 0; i < 8; ++i) {
                const double r2 = x * x + y * y;
                const double radial = 1.0 + cam.k1 * r2 + cam.k2 * r2 * r2;
                x = xd / radial;
                y = yd / radial;
            }
            rays.x[v * p.width + u] = static_cast<float>(x);
            rays.y[v * p.width + u] = static_cast<float>(y);
        }
    }
    return rays;
}

// The reference exposure; signals below 25 give an invalid depth; the RAW
// samples never saturate; the sphere swings once every 90 frames.
scene::SceneSettings settingsFor(const SceneParam& p) {
    scene::SceneSettings s;
    s.seed = p.seed;
    return s;
}
}  // namespace

SampleScene::SampleScene(const SceneParam& p)
    : param(p), cam(cameraFor(p)), rays(raysOf(p, cam)), model(rays, settingsFor(p)) {}

Record::RecInfoParam SampleScene::describe() const {
    Record::RecInfoParam info;
    info.rec_frames = param.frames;
    info.packing_frames = param.packing;
    info.dev_info = DeviceInfo{0x0001, 20240001, {1, 0, 0}, {3, 1, 0}, 1, 940, 1, 1};
    LensInfo& lens = info.lens_info;
    lens.sens_w = param.width;
    lens.sens_h = param.height;
    lens.focal_len = toFixed32(cam.focal);
    lens.thin_w = 1;
    lens.thin_h = 1;
    lens.dist = {toFixed64(cam.focal), toFixed64(cam.focal), toFixed64(cam.cx), toFixed64(cam.cy), toFixed64(cam.k1),
                 toFixed64(cam.k2), 0, 0, 0};
    lens.lens_calib = 1;
    // Field of view through the distorted edges, 0.01 degree.
    const double toDeg = 18000.0 / std::numbers::pi;
    const std::size_t midRow = static_cast<std::size_t>(param.height / 2) * param.width;
    const double horz = std::atan(std::fabs(rays.x[midRow])) + std::atan(std::fabs(rays.x[midRow + param.width - 1]));
    const std::size_t midCol = param.width / 2;
    const double vert = std::atan(std::fabs(rays.y[midCol])) +
                        std::atan(std::fabs(rays.y[(param.height - 1) * std::size_t{param.width} + midCol]));
    info.fov = CamFov{static_cast<std::uint16_t>(std::lround(horz * toDeg)),
                      static_cast<std::uint16_t>(std::lround(vert * toDeg))};
    info.mode.id = 1;
    info.mode.description = "Synthetic scene";
    info.mode.img_kinds = {DepthIrRaw};
    info.mode.range = {100, 7500};
    info.mode.fps = param.fps;
    info.mode.thin_w = 1;
    info.mode.thin_h = 1;
    for (auto& f : info.formats) {
        f.width = param.width;
        f.height = param.height;
        f.active_w = param.width;
        f.active_h = param.height;
        f.pixels = static_cast<std::uint32_t>(param.width) * param.height;
        f.bpp = 2;
        f.size = std::uint64_t{2} * f.pixels;
    }
    return info;
}

void SampleScene::render(std::uint32_t index, Frame& frame) const {
    for (auto& plane : frame.img) {
        plane.data.resize(model.pixels());
    }
    scene::FramePlanes out;
    out.depth = frame.img[Depth].data.data();
    out.ir = frame.img[Ir].data.data();
    for (int k = 0; k < 4; ++k) {
        out.raw[k] = frame.img[RawG1 + k].data.data();
    }
    model.render(index, out);
    // Per-frame information: the same in every plane, times on the
    // recorded schedule from a fixed start.
    const std::uint64_t ns = std::uint64_t{index} * 100000000000ull / param.fps;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        FrameInfo& info = frame.img[k].info;
        info = FrameInfo{};
        info.number = index;
        info.time.tv_sec = 1700000000 + static_cast<std::int64_t>(ns / 1000000000ull);
        info.time.tv_nsec = static_cast<std::int32_t>(ns % 1000000000ull);
        info.temperature = static_cast<std::uint16_t>(400 + index / 30);  // slow warm-up
        info.light_cnt = 1000;
    }
}

}  // namespace qor::sample
