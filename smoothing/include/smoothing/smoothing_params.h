// Parameters of the three depth post-filters (see README.md beside the
// library for the exact rule of each filter).
#pragma once

#include <cstdint>

namespace qor {

struct MedianParams {
    std::uint8_t ksize = 3;  // window side, samples: 3 or 5
};

struct BilateralParams {
    std::uint8_t ksize = 3;      // window side, samples: 3 or 5
    double sigma_depth = 500.0;  // depth-difference spread, mm; finite, > 0
    double sigma_ir = 100.0;     // IR-difference spread, raw IR units; finite, > 0
    double sigma_space = 1.0;    // spatial spread, pixels; finite, > 0
};

struct FlyingPixelParams {
    std::uint8_t ksize = 3;        // neighbourhood side, samples: 3 or 5
    bool log_eval = true;          // jump measured relative to distance
    std::uint16_t threshold = 130; // mm (log_eval off) or mm per metre (log_eval on)
    bool fast_proc = true;         // only the neighbours on the row and column
};

// All post-filter parameters; passed by pointer with SmoothingThread event 6,
// which copies them.
struct SmoothingParams {
    MedianParams median;
    BilateralParams bilateral;
    FlyingPixelParams flying_pixel;
};

}  // namespace qor
