// The filter chain: order, switches, threads and parameter checks.
#include "filter_chain.h"

#include "filter_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor::smoothing {
namespace {

using test::Image;
using test::runFilter;

// Parameters for every chain test: a 5x5 median, a 3x3 bilateral with a 300 mm depth sigma, and a
// flying-pixel rule on absolute jumps over 200 mm. With fast_proc false the flying-pixel rule uses
// the full window, not the cross.
SmoothingParams chainParams() {
    SmoothingParams p;
    p.median.ksize = 5;
    p.bilateral.ksize = 3;
    p.bilateral.sigma_depth = 300;
    p.flying_pixel.log_eval = false;
    p.flying_pixel.threshold = 200;
    p.flying_pixel.fast_proc = false;
    return p;
}

// Filters a copy of `in` in place through a chain with the three switches and chainParams(). A
// null `ir` runs the bilateral stage unguided, and `threads` is passed straight to the chain.
Image applyChain(const Image& in, const Image* ir, bool med, bool bil, bool fly, unsigned threads = 1) {
    FilterChain chain(med, bil, fly);
    chain.setParams(chainParams());
    Image out = in;
    chain.apply(out.data, ir ? ir->data.data() : nullptr, in.width, in.height, threads);
    return out;
}

// The expected image is built only from the plain single-band forms, composed median, then
// bilateral, then flying pixel.
TEST(FilterChain, RunsMedianThenBilateralThenFlyingPixel) {
    const Image in = test::randomImage(48, 21, 61, 800, 2600, 8);
    const Image ir = test::randomImage(48, 21, 62, 0, 2000, 0);
    const SmoothingParams p = chainParams();
    const BilateralFilter bil(p.bilateral);
    auto median = [&](const Image& x) {
        return runFilter(x, [&](const Plane& s, const RowBand& o) { medianPlain(s, p.median.ksize, o); });
    };
    auto bilateral = [&](const Image& x) {
        return runFilter(x, [&](const Plane& s, const RowBand& o) { bil.applyPlain(s, ir.data.data(), o); });
    };
    auto flying = [&](const Image& x) {
        return runFilter(x, [&](const Plane& s, const RowBand& o) { flyingPixelPlain(s, p.flying_pixel, o); });
    };
    const Image expected = flying(bilateral(median(in)));
    // Guards the test itself: if the reversed order gave the same samples, matching `expected`
    // below would prove nothing about the order.
    ASSERT_NE(expected.data, median(bilateral(flying(in))).data) << "the image does not tell the orders apart";
    EXPECT_EQ(applyChain(in, &ir, true, true, true).data, expected.data);
    // Two threads must give exactly the one-thread result, so band seams must not show.
    EXPECT_EQ(applyChain(in, &ir, true, true, true, 2).data, expected.data);
    // A switched-off stage is skipped entirely and does not act as an identity pass on a different
    // image: med+fly must equal flying(median(in)).
    EXPECT_EQ(applyChain(in, &ir, true, false, true).data, flying(median(in)).data);
    EXPECT_EQ(applyChain(in, &ir, false, true, false).data, bilateral(in).data);
}

// Uses samples across the whole 0..0xFFFF range, so any rewrite by a disabled stage would show in
// the comparison.
TEST(FilterChain, FiltersThatAreOffLeaveTheSamplesBitIdentical) {
    const Image in = test::randomImage(33, 17, 63, 0, 0xFFFF, 10);
    EXPECT_EQ(applyChain(in, nullptr, false, false, false).data, in.data);
    EXPECT_EQ(applyChain(in, nullptr, false, false, false, 2).data, in.data);
}

// Each case breaks one field, and paramsValid must both reject it and name exactly that field in
// `why`.
TEST(FilterChain, ParameterChecks) {
    struct Case {
        const char* field;
        void (*spoil)(SmoothingParams&);
    };
    const Case cases[] = {
        {"median ksize", [](SmoothingParams& p) { p.median.ksize = 4; }},
        {"median ksize", [](SmoothingParams& p) { p.median.ksize = 7; }},
        {"bilateral ksize", [](SmoothingParams& p) { p.bilateral.ksize = 1; }},
        {"bilateral sigma_depth", [](SmoothingParams& p) { p.bilateral.sigma_depth = 0.0; }},
        {"bilateral sigma_depth", [](SmoothingParams& p) { p.bilateral.sigma_depth = -5.0; }},
        {"bilateral sigma_ir", [](SmoothingParams& p) { p.bilateral.sigma_ir = std::numeric_limits<double>::quiet_NaN(); }},
        {"bilateral sigma_space", [](SmoothingParams& p) { p.bilateral.sigma_space = INFINITY; }},
        {"bilateral sigma_space", [](SmoothingParams& p) { p.bilateral.sigma_space = 2e6; }},
        {"flying-pixel ksize", [](SmoothingParams& p) { p.flying_pixel.ksize = 0; }},
    };
    // Starts as a non-null string, so the next check proves that a passing call writes nullptr.
    const char* why = "unset";
    EXPECT_TRUE(paramsValid(SmoothingParams{}, why));
    EXPECT_EQ(why, nullptr);
    // Values at the accepted limits: 7 fails for median ksize but 5 passes, and sigma_ir 1e6
    // passes while a sigma_space of 2e6 fails.
    SmoothingParams edges;
    edges.median.ksize = 5;
    edges.bilateral.sigma_depth = 0.01;
    edges.bilateral.sigma_ir = 1e6;
    edges.flying_pixel.threshold = 65535;
    EXPECT_TRUE(paramsValid(edges, why));
    for (const Case& c : cases) {
        // Fresh defaults for each case, so only the one spoiled field can cause the rejection.
        SmoothingParams p;
        c.spoil(p);
        EXPECT_FALSE(paramsValid(p, why)) << c.field;
        EXPECT_STREQ(why, c.field);
    }
}

}  // namespace
}  // namespace qor::smoothing
