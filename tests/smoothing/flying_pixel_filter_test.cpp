// Flying-pixel removal: against the reference on the image table, the
// scenes the rule is made for, fast form against plain form.
#include "filter_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

namespace qor::smoothing {
namespace {

using test::Image;
using test::runFilter;

// Builds FlyingPixelParams. `k` is narrowed to uint8_t, and `fastProc` is the flag the reference
// calls `cross` (4-neighbour window).
FlyingPixelParams params(int k, bool logEval, std::uint16_t threshold, bool fastProc) {
    FlyingPixelParams p;
    p.ksize = static_cast<std::uint8_t>(k);
    p.log_eval = logEval;
    p.threshold = threshold;
    p.fast_proc = fastProc;
    return p;
}

// Captures `p` by value, so the returned filter outlives the caller's params.
auto plainWith(FlyingPixelParams p) {
    return [p](const Plane& s, const RowBand& o) { flyingPixelPlain(s, p, o); };
}
auto fastWith(FlyingPixelParams p) {
    return [p](const Plane& s, const RowBand& o) { flyingPixelFast(s, p, o); };
}

// Full grid of window size, relative or absolute test, full or cross window and threshold. The
// plain form runs on one band and the fast form on two, and both must equal the reference exactly.
TEST(FlyingPixelFilter, MatchesReferenceOnImageTable) {
    for (const auto& c : test::imageTable()) {
        for (int k : {3, 5}) {
            for (bool logEval : {false, true}) {
                for (bool fastProc : {false, true}) {
                    // T=0 counts any difference as a jump. With the absolute test, 65535 can never
                    // be exceeded, because valid samples lie in 1..0xFFFE and so differ by at most
                    // 65533.
                    for (std::uint16_t t : {0, 130, 2000, 65535}) {
                        const FlyingPixelParams p = params(k, logEval, t, fastProc);
                        SCOPED_TRACE(c.name + " k=" + std::to_string(k) + " log=" + std::to_string(logEval) +
                                     " fast=" + std::to_string(fastProc) + " T=" + std::to_string(t));
                        const Image expected = test::referenceFlyingPixel(c.image, k, logEval, t, fastProc);
                        EXPECT_EQ(runFilter(c.image, plainWith(p)).data, expected.data);
                        EXPECT_EQ(runFilter(c.image, fastWith(p), 2).data, expected.data);
                    }
                }
            }
        }
    }
}

// Worked case with T=130 per mille: the 2000 column jumps from 1000 (2000*1000 > 1000*1130) and to
// 4000 (4000*1000 > 2000*1130), so every neighbour is far and it goes. A 1000 sample beside it
// sees only 3 of 8 neighbours far (3 of 5 on a border row), and 3*2 < 8 keeps it.
TEST(FlyingPixelFilter, RemovesTheMixedBandAndKeepsSurfaceEdges) {
    // Foreground 1000, one column of mixed samples at 2000, background 4000.
    const Image in = test::edgeImage(12, 6, 5);
    for (bool fastProc : {false, true}) {
        const Image out = runFilter(in, fastWith(params(3, true, 130, fastProc)));
        for (int y = 0; y < in.height; ++y) {
            for (int x = 0; x < in.width; ++x) {
                EXPECT_EQ(out.at(x, y), x == 6 ? 0xFFFF : in.at(x, y)) << x << "," << y << " fast " << fastProc;
            }
        }
    }
}

// The invalid right column leaves the centre 5 valid neighbours. Near: 1300*1000 = 1,300,000 >
// 1000*1130 = 1,130,000 for all 5, so it is removed. Far: 5300*1000 = 5,300,000 is not above
// 5000*1130 = 5,650,000, so 5300 stays.
TEST(FlyingPixelFilter, RelativeJumpScalesWithDistance) {
    // A 300 mm step: 30 % of 1000 mm, 6 % of 5000 mm. T = 130 per mille.
    auto column = [](std::uint16_t base) {
        return test::fromRows({{base, base, 0xFFFF}, {base, static_cast<std::uint16_t>(base + 300), 0xFFFF},
                               {base, base, 0xFFFF}});
    };
    const Image near = runFilter(column(1000), fastWith(params(3, true, 130, false)));
    const Image farAway = runFilter(column(5000), fastWith(params(3, true, 130, false)));
    EXPECT_EQ(near.at(1, 1), 0xFFFF);
    EXPECT_EQ(farAway.at(1, 1), 5300);
    // In absolute millimetres both steps are the same and both go.
    EXPECT_EQ(runFilter(column(5000), fastWith(params(3, false, 130, false))).at(1, 1), 0xFFFF);
}

// Only AVX2 and the baseline are run here. The fast form in two bands must match the plain form on
// random depths over the whole valid range, with and without invalid samples.
TEST(FlyingPixelFilter, FastEqualsPlainOnLargeImages) {
    for (const bool avx2 : {true, false}) {
        const test::SimdScope scope(avx2 ? Simd::Avx2 : Simd::Base);
        for (int invalid : {0, 15}) {
            const Image in = test::randomImage(640, 31, 51 + invalid, 1, 0xFFFE, invalid);
            for (int k : {3, 5}) {
                for (bool logEval : {false, true}) {
                    for (bool fastProc : {false, true}) {
                        for (std::uint16_t t : {0, 400, 65535}) {
                            const FlyingPixelParams p = params(k, logEval, t, fastProc);
                            EXPECT_EQ(runFilter(in, fastWith(p), 2).data, runFilter(in, plainWith(p)).data)
                                << "avx2 " << avx2 << " k " << k << " log " << logEval << " T " << t;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qor::smoothing
