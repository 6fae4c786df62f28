// Median filter over the valid samples of a 3x3 or 5x5 window.
#pragma once

#include "plane.h"

namespace qor::smoothing {

// Straightforward form: one window at a time.
void medianPlain(const Plane& src, int ksize, const RowBand& out);
// Same result, sorted-column SIMD form.
void medianFast(const Plane& src, int ksize, const RowBand& out);

}  // namespace qor::smoothing
