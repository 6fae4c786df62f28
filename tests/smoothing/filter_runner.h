// Runs the library's filter forms on a test image.
#pragma once

#include "reference_filters.h"

#include "bilateral_filter.h"
#include "flying_pixel_filter.h"
#include "median_filter.h"

#include <functional>

namespace qor::test {

// Runs the fast forms in its scope with at most the instruction set
// `widest` (AVX-512, AVX2 or the baseline vector forms).
class SimdScope {
public:
    explicit SimdScope(smoothing::Simd widest) { smoothing::limitSimd(widest); }
    ~SimdScope() { smoothing::limitSimd(smoothing::Simd::Avx512); }
    SimdScope(const SimdScope&) = delete;
    SimdScope& operator=(const SimdScope&) = delete;
};

// Every instruction set a fast form has, widest first.
inline constexpr smoothing::Simd kAllSimd[] = {smoothing::Simd::Avx512, smoothing::Simd::Avx2, smoothing::Simd::Base};

using BandFilter = std::function<void(const smoothing::Plane&, const smoothing::RowBand&)>;

// Output of `filter` over the whole image. With `bands` > 1 the rows are
// filtered in that many separate bands, as the stage's threads do.
inline Image runFilter(const Image& in, const BandFilter& filter, int bands = 1) {
    Image out = in;
    // A pattern no filter produces, so unwritten samples show.
    std::fill(out.data.begin(), out.data.end(), 0x5A5A);
    const smoothing::Plane src{in.data.data(), in.width, in.height};
    for (int b = 0; b < bands; ++b) {
        filter(src, smoothing::RowBand{out.data.data(), in.height * b / bands, in.height * (b + 1) / bands});
    }
    return out;
}

}  // namespace qor::test
