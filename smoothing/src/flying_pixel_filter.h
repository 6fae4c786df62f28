// Flying-pixel removal: samples that hang between two surfaces are set invalid.
#pragma once

#include "plane.h"

#include <smoothing/smoothing_params.h>

namespace qor::smoothing {

// Straightforward form: one neighbourhood at a time.
void flyingPixelPlain(const Plane& src, const FlyingPixelParams& params, const RowBand& out);
// Same result, SIMD form.
void flyingPixelFast(const Plane& src, const FlyingPixelParams& params, const RowBand& out);

}  // namespace qor::smoothing
