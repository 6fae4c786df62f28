// The row kernels of frame decoding: the AVX2 forms give exactly what the
// portable forms give, and both follow the rule sample by sample, over
// rules at the edges of their ranges and rows that are no multiple of the
// vector width.
#include "camera/usb/depth_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qor {
namespace {

std::uint16_t ruleDepth(const decode::DepthRule& r, std::uint16_t v) {
    if (v >= r.upper) return 0xFFFF;
    if (v <= r.lower) return 0;
    const std::uint32_t p = std::uint32_t{v} * r.scale;
    return p >= 0xFFFF0 ? 0xFFFF : static_cast<std::uint16_t>(p / 16);
}

TEST(DepthRows, BothFormsFollowTheRule) {
    const decode::DepthRule rules[] = {
        {4000, 10, 32, 8}, {5000, 10, 255, 0}, {0xFFFF, 0, 16, 0xFFFF}, {0, 0, 1, 1},
        {100, 200, 7, 300},  // lower above upper: upper wins
        {0xFFFF, 0xFFFE, 255, 40},
    };
    std::mt19937 gen(3);
    for (const std::size_t n : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{33}, std::size_t{640}}) {
        std::vector<std::uint16_t> raw(n), rawIr(n);
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned pick = gen() % 6;
            // The edges of every comparison, and anything.
            raw[i] = pick == 0 ? 0 : pick == 1 ? 0xFFFF : pick == 2 ? static_cast<std::uint16_t>(4111 + gen() % 3)
                                                                   : static_cast<std::uint16_t>(gen());
            rawIr[i] = gen() % 3 == 0 ? static_cast<std::uint16_t>(gen() % 50) : static_cast<std::uint16_t>(gen());
        }
        for (const auto& rule : rules) {
            for (const bool avx2 : {true, false}) {
                SCOPED_TRACE(testing::Message() << "n " << n << " upper " << rule.upper << " scale " << int(rule.scale)
                                                << " avx2 " << avx2);
                decode::disableAvx2(!avx2);
                std::vector<std::uint16_t> depth(n), cut(n), fusedDepth(n), fusedIr(n);
                decode::depthRow(rule, raw.data(), depth.data(), n);
                cut = depth;
                decode::cutRow(rule, rawIr.data(), cut.data(), n);
                decode::depthIrRow(rule, raw.data(), rawIr.data(), fusedDepth.data(), fusedIr.data(), n);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint16_t want = ruleDepth(rule, raw[i]);
                    ASSERT_EQ(depth[i], want) << i << " raw " << raw[i];
                    const std::uint16_t wantCut = rawIr[i] < rule.irLevel && want != 0 ? 0xFFFF : want;
                    ASSERT_EQ(cut[i], wantCut) << i;
                    ASSERT_EQ(fusedDepth[i], wantCut) << i;
                    ASSERT_EQ(fusedIr[i], rawIr[i]) << i;
                }
            }
        }
    }
    decode::disableAvx2(false);
}

}  // namespace
}  // namespace qor
