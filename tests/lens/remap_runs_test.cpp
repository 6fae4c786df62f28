// Resampling through runs gives exactly the per-sample table it was made
// from: runs of every length around the block size, sources and outputs
// ending at the last sample (where whole-block copies would pass the end),
// fill and zero codes, and runs longer than one run record holds.
#include "lens/remap_runs.h"

#include <gtest/gtest.h>

#include <random>

namespace qor {
namespace {

std::vector<std::uint16_t> perSample(const std::vector<std::int32_t>& table, const std::vector<std::uint16_t>& in,
                                     std::uint16_t fill) {
    std::vector<std::uint16_t> out(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::int32_t k = table[i];
        out[i] = k >= 0 ? in[k] : k == RemapRuns::kFillCode ? fill : 0;
    }
    return out;
}

std::vector<std::uint16_t> throughRuns(const std::vector<std::int32_t>& table, const std::vector<std::uint16_t>& in,
                                       std::uint16_t fill) {
    RemapRuns runs;
    runs.build(table);
    EXPECT_EQ(runs.samples(), table.size());
    std::vector<std::uint16_t> out(table.size(), 0xABCD);
    runs.apply(in.data(), fill, out.data());
    return out;
}

TEST(RemapRuns, EqualsThePerSampleTable) {
    std::mt19937 gen(5);
    for (const std::size_t n : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{1000},
                                std::size_t{4099}}) {
        SCOPED_TRACE(n);
        std::vector<std::uint16_t> in(n);
        for (std::size_t i = 0; i < n; ++i) {
            in[i] = static_cast<std::uint16_t>(1 + i * 7);
        }
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::int32_t> table;
            while (table.size() < n) {
                const std::size_t len = 1 + gen() % 40;
                const unsigned kind = gen() % 6;
                // Sources anywhere, often right up to the last input sample.
                const std::int32_t last = static_cast<std::int32_t>(n) - 1;
                const std::int32_t start = kind == 0   ? RemapRuns::kFillCode
                                           : kind == 1 ? RemapRuns::kZeroCode
                                           : kind == 2 ? std::max(0, last - static_cast<std::int32_t>(len) + 1)
                                                       : static_cast<std::int32_t>(gen() % n);
                for (std::size_t k = 0; k < len && table.size() < n; ++k) {
                    table.push_back(start < 0 ? start : std::min(last, start + static_cast<std::int32_t>(k)));
                }
            }
            for (const std::uint16_t fill : {std::uint16_t{0xFFFF}, std::uint16_t{0}}) {
                ASSERT_EQ(throughRuns(table, in, fill), perSample(table, in, fill)) << "trial " << trial;
            }
        }
    }
}

TEST(RemapRuns, LongIdentityAndEmpty) {
    const std::size_t n = 70001;  // one run longer than a run record holds
    std::vector<std::int32_t> table(n);
    std::vector<std::uint16_t> in(n);
    for (std::size_t i = 0; i < n; ++i) {
        table[i] = static_cast<std::int32_t>(i);
        in[i] = static_cast<std::uint16_t>(i * 3);
    }
    EXPECT_EQ(throughRuns(table, in, 0xFFFF), in);
    RemapRuns none;
    none.build({});
    EXPECT_EQ(none.samples(), 0u);
}

}  // namespace
}  // namespace qor
