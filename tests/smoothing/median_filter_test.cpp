// Median filter: against the reference on the image table, against
// cv::medianBlur where no sample is invalid, fast form against plain form.
#include "filter_runner.h"
#include "test_images.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace qor::smoothing {
namespace {

using test::Image;
using test::runFilter;

// Bind the window size so the median forms fit runFilter's band-filter signature.
auto medianPlainK(int k) {
    return [k](const Plane& s, const RowBand& o) { medianPlain(s, k, o); };
}
auto medianFastK(int k) {
    return [k](const Plane& s, const RowBand& o) { medianFast(s, k, o); };
}

// Fast runs once as a single band and once in three bands, so rows at band seams must read their
// window from outside their own band.
TEST(MedianFilter, MatchesReferenceOnImageTable) {
    for (const auto& c : test::imageTable()) {
        for (int k : {3, 5}) {
            SCOPED_TRACE(c.name + " k=" + std::to_string(k));
            const Image expected = test::referenceMedian(c.image, k);
            EXPECT_EQ(runFilter(c.image, medianPlainK(k)).data, expected.data);
            EXPECT_EQ(runFilter(c.image, medianFastK(k)).data, expected.data);
            EXPECT_EQ(runFilter(c.image, medianFastK(k), 3).data, expected.data);
        }
    }
}

// Valid depths span only 2000..2100. Any output outside that range would mean an invalid 0 or
// 0xFFFF entered a window's median.
TEST(MedianFilter, InvalidSamplesNeitherChangeNorLeak) {
    const Image in = test::randomImage(41, 23, 11, 2000, 2100, 40);
    for (int k : {3, 5}) {
        const Image out = runFilter(in, medianFastK(k));
        for (std::size_t i = 0; i < in.data.size(); ++i) {
            if (!test::validDepth(in.data[i])) {
                EXPECT_EQ(out.data[i], in.data[i]) << i;
            } else {
                EXPECT_GE(out.data[i], 2000) << i;
                EXPECT_LE(out.data[i], 2100) << i;
            }
        }
    }
}

TEST(MedianFilter, EvenCountTakesLowerMiddle) {
    // Both windows keep exactly {10, 20, 30, 40}; the rest is invalid.
    const Image in = test::fromRows({{0, 0, 0, 0, 0},
                                     {0, 10, 20, 0xFFFF, 0},
                                     {0, 30, 40, 0xFFFF, 0},
                                     {0, 0xFFFF, 0, 0, 0},
                                     {0, 0, 0, 0, 0}});
    const Image out = runFilter(in, medianFastK(3));
    // With an even count the index is (4 - 1) / 2 = 1.
    EXPECT_EQ(out.at(1, 1), 20);  // {10, 20, 30, 40} -> lower middle 20
    EXPECT_EQ(out.at(2, 2), 20);
}

// With no invalid samples the valid-only median is the ordinary median, and cv::medianBlur repeats
// border samples as the reference does. The sizes include ones barely wider than the 5x5 window.
TEST(MedianFilter, EqualsOpenCvWithoutInvalidSamples) {
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{640, 480}, Size{37, 11}, Size{16, 5}, Size{7, 3}}) {
        const Image in = test::randomImage(s.w, s.h, 21 + s.w, 1, 0xFFFE, 0);
        // Wraps the test buffer without copying. The const_cast only fits cv::Mat's constructor,
        // and medianBlur reads `src` only.
        cv::Mat src(in.height, in.width, CV_16UC1, const_cast<std::uint16_t*>(in.data.data()));
        for (int k : {3, 5}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " k=" + std::to_string(k));
            cv::Mat expected;
            cv::medianBlur(src, expected, k);
            const Image out = runFilter(in, medianFastK(k));
            const cv::Mat got(in.height, in.width, CV_16UC1, const_cast<std::uint16_t*>(out.data.data()));
            // An infinity norm of zero means every sample equals OpenCV's.
            EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
            EXPECT_EQ(runFilter(in, medianPlainK(k)).data, out.data);
        }
    }
}

// Runs every instruction set the fast form has, each with two bands, against the single-band plain
// form.
TEST(MedianFilter, FastEqualsPlainOnLargeImages) {
    for (const Simd simd : test::kAllSimd) {
        const test::SimdScope scope(simd);
        // 101: odd, and not a whole number of the 5x5 form's chunks.
        for (int width : {640, 101}) {
            for (int invalid : {0, 3, 50}) {
                // Invalid counts 0, 3 and 50 exercise windows with none, a few and many invalid
                // samples, each seed differing.
                const Image in = test::randomImage(width, 37, 31 + invalid, 1, 0xFFFE, invalid);
                for (int k : {3, 5}) {
                    SCOPED_TRACE("simd=" + std::to_string(static_cast<int>(simdLevel())) + " width=" + std::to_string(width) +
                                 " invalid=" + std::to_string(invalid) + " k=" + std::to_string(k));
                    EXPECT_EQ(runFilter(in, medianFastK(k), 2).data, runFilter(in, medianPlainK(k)).data);
                }
            }
        }
    }
}

}  // namespace
}  // namespace qor::smoothing
