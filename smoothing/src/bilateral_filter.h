// Edge-preserving bilateral filter over depth, optionally guided by IR.
#pragma once

#include "plane.h"

#include <smoothing/smoothing_params.h>

#include <vector>

namespace qor::smoothing {

// Weight tables built once per parameter set; immutable afterwards, so one
// filter may serve several threads at once.
class BilateralFilter {
public:
    explicit BilateralFilter(const BilateralParams& params);

    // `ir`: an IR plane of the same geometry as `depth`, or null.
    // Straightforward form: one window at a time.
    void applyPlain(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const;
    // Same result; the AVX-512 or AVX2 form when the processor has it
    // (bilateral_simd.cpp).
    void applyFast(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const;

private:
    template <int R, class F>
    void applyVec(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const;
    template <int R>
    void applyAvx2(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const;
    template <int R>
    void applyAvx512(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const;

    int radius;                 // ksize / 2
    std::vector<float> spaceW;  // (dy + r) * ksize + (dx + r) -> spatial weight
    std::vector<float> depthW;  // |depth difference|, mm -> weight; last entry 0
    std::vector<float> irW;     // |IR difference| -> weight; last entry 0
};

}  // namespace qor::smoothing
