/*
 * Turns the lens record's fixed-point words into floats by adding the power-of-two weight of each
 * set bit, in a fixed order. The 64-bit form applies its sign bit last.
 */
#include "lens/fixed_point.h"

namespace qor {

float convFixed64Float(std::uint64_t raw) {
    float sum = 0.0f;
    float weight = 1.0f;
    for (int bit = 47; bit <= 62; ++bit, weight *= 2.0f) {
        if ((raw >> bit) & 1u) {
            sum += weight;
        }
    }
    double divisor = 140737488355328.0;  // 2^47: the weight of bit 0 is 1 / 2^47
    for (int bit = 0; bit <= 46; ++bit, divisor /= 2.0) {
        if ((raw >> bit) & 1u) {
            // The divisor halves at each bit, so bit 0 adds 1/2^47, bit 46 adds 1/2^1 = 0.5, and
            // bit 46 with bit 45 set gives 0.75.
            sum += static_cast<float>(1.0 / divisor);
        }
    }
    return ((raw >> 63) & 1u) ? -sum : sum;
}

float convFixed32Float(std::uint32_t raw) {
    float sum = 0.0f;
    float weight = 1.0f;
    for (int bit = 20; bit <= 31; ++bit, weight *= 2.0f) {
        if ((raw >> bit) & 1u) {
            sum += weight;
        }
    }
    float divisor = 1048576.0f;  // 2^20: the weight of bit 0
    for (int bit = 0; bit <= 19; ++bit, divisor /= 2.0f) {
        // An unset bit adds zero, so every fraction bit takes part in the same order whatever the
        // value.
        sum += static_cast<float>((raw >> bit) & 1u) / divisor;
    }
    return sum;
}

}  // namespace qor
