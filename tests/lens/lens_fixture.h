// Lens records and planes for the lens conversion tests.
#pragma once

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cmath>
#include <cstdint>

namespace qor::test {

// A value in the camera's 64-bit sign-magnitude form (47 fraction bits).
inline std::uint64_t fixed64(double v) {
    const std::uint64_t sign = v < 0 ? (std::uint64_t{1} << 63) : 0;
    return sign | static_cast<std::uint64_t>(std::llround(std::fabs(v) * 140737488355328.0));
}

// A focal length in the camera's 32-bit form (20 fraction bits).
inline std::uint32_t fixed32(double v) { return static_cast<std::uint32_t>(std::lround(v * 1048576.0)); }

struct PinholeCoefs {
    double fx = 500, fy = 500, cx = 320, cy = 240;
    double k1 = 0, k2 = 0, p1 = 0, p2 = 0, k3 = 0;
};

inline LensInfo makeLens(std::uint16_t sensW, std::uint16_t sensH, const PinholeCoefs& c, double focal = 500) {
    LensInfo l;
    l.sens_w = sensW;
    l.sens_h = sensH;
    l.focal_len = fixed32(focal);
    l.thin_w = 1;
    l.thin_h = 1;
    const double v[9] = {c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.p1, c.p2, c.k3};
    for (int i = 0; i < 9; ++i) {
        l.dist[i] = fixed64(v[i]);
    }
    return l;
}

inline ImageFormat planeFormat(std::uint16_t w, std::uint16_t h) {
    ImageFormat f;
    f.width = w;
    f.height = h;
    f.active_w = w;
    f.active_h = h;
    f.pixels = static_cast<std::uint32_t>(w) * h;
    f.bpp = 2;
    f.size = f.pixels * 2ull;
    return f;
}

inline constexpr CamFov kTableFov{9000, 6800};
inline constexpr CamFov kPinholeFov{9000, 6700};

// A plane whose samples are all different from their neighbours and never 0
// or 0xFFFF, so that the source of every output sample can be told.
inline ImageData patternPlane(const ImageFormat& f) {
    ImageData p;
    p.resize(f);
    for (std::uint32_t n = 0; n < f.pixels; ++n) {
        p.data[n] = static_cast<std::uint16_t>(1 + (n * 7919u) % 65000u);
    }
    return p;
}

}  // namespace qor::test
