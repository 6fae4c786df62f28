// Small helpers shared by the rendering tests: plane formats and planes.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor::testing_render {

// A delivered plane of w x h samples whose active area is the whole plane.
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

inline ImageData plane(std::vector<std::uint16_t> samples) {
    ImageData d;
    d.data = std::move(samples);
    return d;
}

}  // namespace qor::testing_render
