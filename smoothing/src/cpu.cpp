#include "plane.h"

#include <algorithm>
#include <atomic>

namespace qor::smoothing {

namespace {
std::atomic<Simd> simdLimit{Simd::Avx512};
}  // namespace

Simd simdLevel() {
    // AVX-512 forms use the byte and word instructions (AVX512BW).
    static const Simd best = __builtin_cpu_supports("avx512bw") ? Simd::Avx512
                             : __builtin_cpu_supports("avx2")   ? Simd::Avx2
                                                                : Simd::Base;
    return std::min(best, simdLimit.load(std::memory_order_relaxed));
}

void limitSimd(Simd widest) { simdLimit = widest; }

}  // namespace qor::smoothing
