// Real versus ideal image heights of the 90.00 x 68.00 degree lens.
#pragma once

#include <array>
#include <cstddef>

namespace qor {

struct HeightRow {
    float real;   // image height on the sensor through the real lens, mm
    float ideal;  // the same ray's height through a distortion-free lens, mm
};

inline constexpr std::size_t kHeightRows = 101;

// Rows ascending in both columns; rows 99 and 100 share their ideal height
// (3.642583 mm), which ends the usable range.
extern const std::array<HeightRow, kHeightRows> kLensHeights;

}  // namespace qor
