// Fixed-point lens values: the bit-by-bit single-precision sums, including
// the patterns whose result depends on the order of summation.
#include "lens/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace qor {
namespace {

constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
constexpr std::uint64_t integer64(std::uint64_t v) { return v << 47; }
constexpr std::uint64_t fracBit64(int j) { return std::uint64_t{1} << j; }  // adds 2^(j-47)
constexpr std::uint64_t kAllFraction64 = (std::uint64_t{1} << 47) - 1;

struct Case64 {
    const char* what;
    std::uint64_t raw;
    float expected;
};

TEST(FixedPoint, Convert64) {
    const Case64 cases[] = {
        {"zero", 0, 0.0f},
        {"one", integer64(1), 1.0f},
        {"integer bits only", integer64(320), 320.0f},
        {"largest integer", integer64(65535), 65535.0f},
        {"half", fracBit64(46), 0.5f},
        {"smallest fraction", fracBit64(0), std::ldexp(1.0f, -47)},
        {"negative", kSign | integer64(2) | fracBit64(45), -2.25f},
        {"negative zero", kSign, -0.0f},
        {"optical centre 320.5", integer64(320) | fracBit64(46), 320.5f},
        // Fraction bits are added one by one after the integer part: below
        // half an ulp of 32768 (2^-9 ties to even) they are lost; the exact
        // value would round to 32769.
        {"integer first, then fraction", integer64(32768) | kAllFraction64, 32768.99609375f},
        // 1 + 2^-24 ties to 1, then + 2^-23; the exact 1 + 3 x 2^-24 would
        // round to 1 + 2^-22.
        {"ascending fraction bits", integer64(1) | fracBit64(23) | fracBit64(24), 1.00000011920928955078125f},
        {"all bits negative", kSign | integer64(0xFFFF) | kAllFraction64, -65535.99609375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float got = convFixed64Float(c.raw);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(std::signbit(got), std::signbit(c.expected));
    }
}

TEST(FixedPoint, Convert32) {
    struct Case32 {
        const char* what;
        std::uint32_t raw;
        float expected;
    };
    const Case32 cases[] = {
        {"zero", 0, 0.0f},
        {"integer 500", 500u << 20, 500.0f},
        {"500.5", (500u << 20) | (1u << 19), 500.5f},
        {"smallest fraction", 1u, std::ldexp(1.0f, -20)},
        {"fraction only", 0xFFFFFu, 0.99999904632568359375f},
        // 4095 + 2^-20 ... + 2^-13 are lost (2^-13 ties to even), the
        // rest added exactly; the exact value would round to 4096.
        {"all bits", 0xFFFFFFFFu, 4095.999755859375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convFixed32Float(c.raw), c.expected);
    }
}

}  // namespace
}  // namespace qor
