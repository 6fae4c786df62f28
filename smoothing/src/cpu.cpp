#include "plane.h"

namespace qor::smoothing {

bool haveAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

}  // namespace qor::smoothing
