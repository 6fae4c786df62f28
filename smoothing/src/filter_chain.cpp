#include "filter_chain.h"

#include "flying_pixel_filter.h"
#include "median_filter.h"

#include <cmath>

namespace qor::smoothing {

namespace {

bool kernelOk(std::uint8_t k) { return k == 3 || k == 5; }

// Spreads outside this range make no sense for 16-bit samples and would
// overflow or underflow the weight computation.
bool sigmaOk(double s) { return std::isfinite(s) && s >= 0.01 && s <= 1e6; }

}  // namespace

bool paramsValid(const SmoothingParams& p, const char*& why) {
    why = nullptr;
    if (!kernelOk(p.median.ksize)) {
        why = "median ksize";
    } else if (!kernelOk(p.bilateral.ksize)) {
        why = "bilateral ksize";
    } else if (!sigmaOk(p.bilateral.sigma_depth)) {
        why = "bilateral sigma_depth";
    } else if (!sigmaOk(p.bilateral.sigma_ir)) {
        why = "bilateral sigma_ir";
    } else if (!sigmaOk(p.bilateral.sigma_space)) {
        why = "bilateral sigma_space";
    } else if (!kernelOk(p.flying_pixel.ksize)) {
        why = "flying-pixel ksize";
    }
    return why == nullptr;
}

FilterChain::FilterChain(bool med, bool bil, bool fly)
    : median(med), bilateral(bil), flyingPixel(fly), bilateralFilter(params.bilateral) {}

void FilterChain::setParams(const SmoothingParams& p) {
    params = p;
    bilateralFilter = BilateralFilter(p.bilateral);
}

void FilterChain::apply(std::vector<std::uint16_t>& depth, const std::uint16_t* ir, int width, int height,
                        unsigned threads) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // Each step reads the current plane and writes `scratch`; the two
    // buffers are then exchanged, so the frame ends up holding the result
    // without a copy (both always have width * height samples).
    auto step = [&](auto&& filter) {
        scratch.resize(depth.size());
        const Plane src{depth.data(), width, height};
        runner.run(height, threads, [&](int y0, int y1) { filter(src, RowBand{scratch.data(), y0, y1}); });
        depth.swap(scratch);
    };
    if (median) {
        step([&](const Plane& src, const RowBand& out) { medianFast(src, params.median.ksize, out); });
    }
    if (bilateral) {
        step([&](const Plane& src, const RowBand& out) { bilateralFilter.applyFast(src, ir, out); });
    }
    if (flyingPixel) {
        step([&](const Plane& src, const RowBand& out) { flyingPixelFast(src, params.flying_pixel, out); });
    }
}

}  // namespace qor::smoothing
