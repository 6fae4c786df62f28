// Runs the library's filter forms on a test image.
#pragma once

#include "reference_filters.h"

#include "bilateral_filter.h"
#include "flying_pixel_filter.h"
#include "median_filter.h"

#include <functional>

namespace qor::test {

// Runs the AVX2 forms in its scope when `avx2` is true, the baseline vector
// forms otherwise.
class Avx2Scope {
public:
    explicit Avx2Scope(bool avx2) { smoothing::disableAvx2(!avx2); }
    ~Avx2Scope() { smoothing::disableAvx2(false); }
    Avx2Scope(const Avx2Scope&) = delete;
    Avx2Scope& operator=(const Avx2Scope&) = delete;
};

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
