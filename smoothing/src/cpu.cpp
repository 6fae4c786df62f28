#include "plane.h"

#include <atomic>

namespace qor::smoothing {

namespace {
std::atomic<bool> avx2Off{false};
}  // namespace

bool haveAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !avx2Off.load(std::memory_order_relaxed);
}

void disableAvx2(bool off) { avx2Off = off; }

}  // namespace qor::smoothing
