// Small helpers shared by the rendering tests: plane formats and planes.
#pragma once

#include "lens_fixture.h"

#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor::testing_render {

// A delivered plane of w x h samples whose active area is the whole plane.
using test::planeFormat;

inline ImageData plane(std::vector<std::uint16_t> samples) {
    ImageData d;
    d.data = std::move(samples);
    return d;
}

}  // namespace qor::testing_render
