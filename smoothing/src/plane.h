// Depth-plane conventions and the views the filters work on.
#pragma once

#include <cstdint>

namespace qor::smoothing {

inline constexpr std::uint16_t kNoDistance = 0;    // depth sample without a distance
inline constexpr std::uint16_t kInvalid = 0xFFFF;  // depth sample marked invalid

// A distance in 1 .. 0xFFFE mm. Samples that are not valid never contribute
// to another sample's value and are left as they are by median and bilateral.
inline bool isValid(std::uint16_t v) {
    return static_cast<std::uint16_t>(v - 1u) < 0xFFFEu;
}

// A read-only plane, row by row without gaps.
struct Plane {
    const std::uint16_t* data = nullptr;
    int width = 0;   // samples per row, >= 1
    int height = 0;  // rows, >= 1

    std::uint16_t at(int x, int y) const { return data[static_cast<long>(y) * width + x]; }
};

// Output rows [y0, y1) of a filter. Filters read only their input plane(s)
// and write only these rows of `dst` (same geometry as the input), so
// disjoint row bands can run on different threads.
struct RowBand {
    std::uint16_t* dst = nullptr;
    int y0 = 0;
    int y1 = 0;
};

// The instruction set the fast filter forms run with: the widest the
// processor has, unless limited. Tests limit it to check every form.
enum class Simd { Base, Avx2, Avx512 };
Simd simdLevel();
void limitSimd(Simd widest);
// Whether the AVX2 (or wider) forms run.
inline bool haveAvx2() { return simdLevel() >= Simd::Avx2; }

}  // namespace qor::smoothing
