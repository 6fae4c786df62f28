// The three depth filters in their fixed order: median, bilateral,
// flying-pixel removal.
#pragma once

#include "band_runner.h"
#include "bilateral_filter.h"

#include <smoothing/smoothing_params.h>

#include <cstdint>
#include <vector>

namespace qor::smoothing {

// Whether a parameter set is usable; on false `why` names the bad field.
bool paramsValid(const SmoothingParams& params, const char*& why);

class FilterChain {
public:
    FilterChain(bool median, bool bilateral, bool flyingPixel);

    void enableMedian(bool on) { median = on; }
    void enableBilateral(bool on) { bilateral = on; }
    void enableFlyingPixel(bool on) { flyingPixel = on; }
    bool medianEnabled() const { return median; }
    bool bilateralEnabled() const { return bilateral; }
    bool flyingPixelEnabled() const { return flyingPixel; }

    // Takes parameters that paramsValid() accepted.
    void setParams(const SmoothingParams& params);
    const SmoothingParams& getParams() const { return params; }

    // Filters `depth` (width x height samples, row by row) in place. `ir` is
    // an IR plane of the same geometry that guides the bilateral filter, or
    // null. A filter that is off does not touch the samples. `threads`: 1 or 2.
    void apply(std::vector<std::uint16_t>& depth, const std::uint16_t* ir, int width, int height,
               unsigned threads = 1);

private:
    bool median;
    bool bilateral;
    bool flyingPixel;
    SmoothingParams params;
    BilateralFilter bilateralFilter;
    std::vector<std::uint16_t> scratch;  // the output of one filter step
    BandRunner runner;
};

}  // namespace qor::smoothing
