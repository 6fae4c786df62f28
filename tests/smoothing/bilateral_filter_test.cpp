// Bilateral filter: against a double-precision reference, edge behaviour,
// fast form against plain form.
#include "filter_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>

namespace qor::smoothing {
namespace {

using test::Image;
using test::runFilter;

BilateralParams params(int k, double depth, double ir, double space) {
    BilateralParams p;
    p.ksize = static_cast<std::uint8_t>(k);
    p.sigma_depth = depth;
    p.sigma_ir = ir;
    p.sigma_space = space;
    return p;
}

auto plainWith(const BilateralFilter& f, const Image* ir) {
    return [&f, ir](const Plane& s, const RowBand& o) { f.applyPlain(s, ir ? ir->data.data() : nullptr, o); };
}
auto fastWith(const BilateralFilter& f, const Image* ir) {
    return [&f, ir](const Plane& s, const RowBand& o) { f.applyFast(s, ir ? ir->data.data() : nullptr, o); };
}

// The library sums in single precision with tabled weights: its result is
// the exact value rounded to the nearest millimetre, up to the float error
// of its sums (relative error well below 2^-17).
void expectNearReference(const Image& out, const std::vector<double>& exact, const Image& in) {
    for (std::size_t i = 0; i < exact.size(); ++i) {
        if (!test::validDepth(in.data[i])) {
            ASSERT_EQ(out.data[i], in.data[i]) << "invalid sample changed at " << i;
            continue;
        }
        ASSERT_LE(std::abs(out.data[i] - exact[i]), 0.5 + std::ldexp(exact[i], -17)) << i << " exact " << exact[i];
    }
}

TEST(BilateralFilter, MatchesReferenceOnImageTable) {
    for (const auto& c : test::imageTable()) {
        const Image ir = test::randomImage(c.image.width, c.image.height, 99, 0, 3000, 0);
        for (const BilateralParams& p : {params(3, 500, 100, 1), params(5, 500, 100, 1), params(5, 40, 300, 2.5),
                                         params(3, 1e5, 1e5, 0.5)}) {
            const BilateralFilter filter(p);
            for (const Image* guide : {static_cast<const Image*>(nullptr), &ir}) {
                SCOPED_TRACE(c.name + " k=" + std::to_string(p.ksize) + " sd=" + std::to_string(p.sigma_depth) +
                             (guide ? " with IR" : ""));
                const auto exact =
                    test::referenceBilateral(c.image, guide, p.ksize, p.sigma_depth, p.sigma_ir, p.sigma_space);
                const Image plain = runFilter(c.image, plainWith(filter, guide));
                expectNearReference(plain, exact, c.image);
                EXPECT_EQ(runFilter(c.image, fastWith(filter, guide), 2).data, plain.data);
            }
        }
    }
}

TEST(BilateralFilter, KeepsDepthEdgesThatAWideDepthSigmaBlurs) {
    const Image in = test::fromRows({{1000, 1000, 1000, 3000, 3000, 3000},
                                     {1000, 1000, 1000, 3000, 3000, 3000},
                                     {1000, 1000, 1000, 3000, 3000, 3000}});
    const Image sharp = runFilter(in, fastWith(BilateralFilter(params(3, 200, 100, 1)), nullptr));
    EXPECT_EQ(sharp.data, in.data);
    const Image blurred = runFilter(in, fastWith(BilateralFilter(params(3, 1e6, 100, 1)), nullptr));
    EXPECT_GT(blurred.at(2, 1), 1300);
    EXPECT_LT(blurred.at(3, 1), 2700);
}

TEST(BilateralFilter, IrEdgeKeepsFlatDepthApart) {
    // Depth noise on flat ground, IR marks two materials: with a narrow IR
    // sigma each side averages only with itself.
    const Image depth = test::fromRows({{1000, 1100, 1000, 1100}, {1100, 1000, 1100, 1000}});
    const Image ir = test::fromRows({{100, 100, 900, 900}, {100, 100, 900, 900}});
    const BilateralFilter filter(params(3, 1e6, 10, 100));
    const Image out = runFilter(depth, fastWith(filter, &ir));
    EXPECT_EQ(out.at(1, 0), 1050);  // left: {1000, 1100, 1100, 1000}
    EXPECT_EQ(out.at(2, 0), 1050);  // right: {1000, 1100, 1100, 1000}
    const Image unguided = runFilter(depth, fastWith(filter, nullptr));
    EXPECT_EQ(unguided.at(1, 0), 1050);  // {1000 1100 1000 1100 1000 1100} of all six
    EXPECT_EQ(unguided.at(0, 0), 1050);
}

TEST(BilateralFilter, FastEqualsPlainOnLargeImages) {
    const Image ir = test::randomImage(640, 29, 77, 0, 4000, 0);
    // Without AVX2 the fast form is the plain one; check the vector forms.
    for (const Simd simd : {Simd::Avx512, Simd::Avx2}) {
        const test::SimdScope scope(simd);
        // Depths far apart (weights from the whole table) and close together
        // (differences below 64: the AVX-512 form's in-register look-ups),
        // with and without invalid samples among them.
        for (const auto& [lo, hi, invalid] : {std::tuple{300, 9000, 0}, std::tuple{300, 9000, 20},
                                             std::tuple{1000, 1040, 0}, std::tuple{1000, 1040, 3}}) {
            const Image in = test::randomImage(640, 29, 41 + invalid + lo, lo, hi, invalid);
            for (const BilateralParams& p : {params(3, 500, 100, 1), params(5, 500, 100, 1), params(5, 3, 0.5, 7)}) {
                const BilateralFilter filter(p);
                for (const Image* guide : {static_cast<const Image*>(nullptr), &ir}) {
                    EXPECT_EQ(runFilter(in, fastWith(filter, guide), 2).data,
                              runFilter(in, plainWith(filter, guide)).data)
                        << "simd " << static_cast<int>(simdLevel());
                }
            }
        }
    }
}

}  // namespace
}  // namespace qor::smoothing
