// Ray casting of the synthetic scene and the simulated sensor.
#include "sample_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qor::sample {

namespace {
constexpr double kFloorY = 900.0;        // camera height above the floor, mm (y points down)
constexpr double kWallZ = 4500.0;        // back wall distance, mm
constexpr double kBoxMin[3] = {-950.0, 300.0, 1800.0};
constexpr double kBoxMax[3] = {-350.0, 900.0, 2400.0};
constexpr double kSphereR = 350.0;       // mm
constexpr double kSphereY = kFloorY - kSphereR;
constexpr double kSphereZ = 2300.0;
constexpr double kSwing = 300.0;         // sphere swings +-300 mm ...
constexpr double kSwingPeriod = 90.0;    // ... once every 90 frames
constexpr double kIrGain = 3.0e9;        // IR of a white surface facing the camera at 1 m
constexpr double kMinIr = 25.0;          // weaker signals give an invalid depth
constexpr double kRangeAmbiguity = 7500.0;  // 20 MHz modulation, mm
constexpr double kRawOffset = 2048.0;    // RAW baseline, 12-bit
constexpr double kRawMax = 4095.0;

struct Hit {
    double t = std::numeric_limits<double>::infinity();  // ray parameter: z of the hit, mm
    double nx = 0, ny = 0, nz = -1;                       // surface normal
    double albedo = 0;
};

// Reproducible noise: a hash of seed, frame, plane and pixel.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Approximately normal, mean 0, deviation 1 (sum of four uniforms).
double gauss(std::uint64_t key) {
    const std::uint64_t h = mix(key);
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += static_cast<double>((h >> (16 * i)) & 0xFFFF) / 65535.0;
    }
    return (sum - 2.0) * std::sqrt(3.0);
}

std::uint16_t clampSample(double v, double max) {
    return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, max)));
}

void hitPlane(double dx, double dy, Hit& best) {
    if (dy > 1e-9) {  // floor, checkered every 500 mm
        const double t = kFloorY / dy;
        if (t < best.t && t < kWallZ) {
            const bool dark = (static_cast<long>(std::floor(dx * t / 500.0)) + static_cast<long>(std::floor(t / 500.0))) % 2 != 0;
            best = Hit{t, 0, -1, 0, dark ? 0.35 : 0.6};
        }
    }
    if (kWallZ < best.t) {
        best = Hit{kWallZ, 0, 0, -1, 0.7};
    }
}

void hitBox(double dx, double dy, Hit& best) {
    const double d[3] = {dx, dy, 1.0};
    double tNear = 0, tFar = std::numeric_limits<double>::infinity();
    int axis = 0;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12) {
            if (0 < kBoxMin[a] || 0 > kBoxMax[a]) {
                return;
            }
            continue;
        }
        double t0 = kBoxMin[a] / d[a];
        double t1 = kBoxMax[a] / d[a];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = a;
        }
        tFar = std::min(tFar, t1);
    }
    if (tNear > tFar || tNear <= 0) {
        return;
    }
    const double t = tNear * d[2];  // z of the hit
    if (t < best.t) {
        Hit h{t, 0, 0, 0, 0.8};
        (axis == 0 ? h.nx : axis == 1 ? h.ny : h.nz) = d[axis] > 0 ? -1 : 1;
        best = h;
    }
}

void hitSphere(double dx, double dy, double sx, Hit& best) {
    // |t d - c|^2 = r^2 with d = (dx, dy, 1).
    const double a = dx * dx + dy * dy + 1.0;
    const double b = dx * sx + dy * kSphereY + kSphereZ;
    const double c = sx * sx + kSphereY * kSphereY + kSphereZ * kSphereZ - kSphereR * kSphereR;
    const double disc = b * b - a * c;
    if (disc < 0) {
        return;
    }
    const double t = (b - std::sqrt(disc)) / a;
    if (t > 0 && t < best.t) {
        best = Hit{t, (t * dx - sx) / kSphereR, (t * dy - kSphereY) / kSphereR, (t - kSphereZ) / kSphereR, 0.9};
    }
}
}  // namespace

std::uint32_t toFixed32(double value) {
    return static_cast<std::uint32_t>(std::llround(std::clamp(value, 0.0, 4095.999) * 1048576.0));
}

std::uint64_t toFixed64(double value) {
    const double mag = std::min(std::fabs(value), 65535.999);
    const auto bits = static_cast<std::uint64_t>(std::llround(mag * 140737488355328.0));  // 2^47
    return (value < 0 ? (1ull << 63) : 0) | bits;
}

SampleScene::SampleScene(const SceneParam& p) : param(p) {
    const double scale = p.width / 640.0;
    cam.focal = 520.0 * scale;
    cam.cx = (p.width - 1) / 2.0;
    cam.cy = (p.height - 1) / 2.0;
    cam.k1 = -0.12;
    cam.k2 = 0.03;
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    rayX.resize(n);
    rayY.resize(n);
    for (std::uint32_t v = 0; v < p.height; ++v) {
        for (std::uint32_t u = 0; u < p.width; ++u) {
            // The pixel sees the distorted image point: undo the radial
            // distortion by fixed-point iteration.
            const double xd = (u - cam.cx) / cam.focal;
            const double yd = (v - cam.cy) / cam.focal;
            double x = xd, y = yd;
            for (int i = 0; i < 8; ++i) {
                const double r2 = x * x + y * y;
                const double radial = 1.0 + cam.k1 * r2 + cam.k2 * r2 * r2;
                x = xd / radial;
                y = yd / radial;
            }
            rayX[v * p.width + u] = static_cast<float>(x);
            rayY[v * p.width + u] = static_cast<float>(y);
        }
    }
}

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
    const double horz = std::atan(std::fabs(rayX[midRow])) + std::atan(std::fabs(rayX[midRow + param.width - 1]));
    const std::size_t midCol = param.width / 2;
    const double vert = std::atan(std::fabs(rayY[midCol])) +
                        std::atan(std::fabs(rayY[(param.height - 1) * std::size_t{param.width} + midCol]));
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
    const std::size_t n = rayX.size();
    for (auto& plane : frame.img) {
        plane.data.resize(n);
    }
    const double sx = kSwing * std::sin(2.0 * std::numbers::pi * index / kSwingPeriod);
    const std::uint64_t frameKey = (std::uint64_t{param.seed} << 40) ^ (std::uint64_t{index} << 24);
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = rayX[i];
        const double dy = rayY[i];
        Hit hit;
        hitPlane(dx, dy, hit);
        hitBox(dx, dy, hit);
        hitSphere(dx, dy, sx, hit);
        const double len = std::sqrt(dx * dx + dy * dy + 1.0);
        const double range = hit.t * len;  // radial distance, mm
        const double cosine = std::fabs(hit.nx * dx + hit.ny * dy + hit.nz) / len;
        const double signal = kIrGain * hit.albedo * cosine / (range * range);
        const std::uint64_t key = frameKey ^ (i << 3);
        const double ir = signal + std::sqrt(signal + 1.0) * 0.5 * gauss(key ^ 1);
        frame.img[Ir].data[i] = clampSample(ir, 65535.0);
        if (signal < kMinIr) {
            frame.img[Depth].data[i] = 0xFFFF;
        } else {
            const double sigma = 110.0 / std::sqrt(signal);  // mm
            frame.img[Depth].data[i] = clampSample(hit.t + sigma * gauss(key ^ 2), 0xFFFE);
        }
        const double phase = 2.0 * std::numbers::pi * std::fmod(range, kRangeAmbiguity) / kRangeAmbiguity;
        const double amplitude = std::min(signal * 2.0, 1900.0);
        for (int k = 0; k < 4; ++k) {
            const double raw = kRawOffset + amplitude * std::cos(phase + k * std::numbers::pi / 2) +
                               4.0 * gauss(key ^ static_cast<std::uint64_t>(3 + k));
            frame.img[RawG1 + k].data[i] = clampSample(raw, kRawMax);
        }
    }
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
