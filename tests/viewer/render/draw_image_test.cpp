// The image renderers: pictures through the tables, Double size, the
// running average, snapshot mean and deviation, RAW position mapping.
#include "render/draw_depth.h"
#include "render/draw_gray.h"
#include "render/draw_raw.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace qor {
namespace {

using testing_render::plane;
using testing_render::planeFormat;

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kDarkRed = 0xFF00007F;
constexpr std::uint32_t kBlue = 0xFFFF0000;

// All three colour bytes equal with the top byte 0xFF, so the result does not depend on channel
// order.
std::uint32_t grey(std::uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

// Both renderers' tables. The colour range of 1000..3000 decides which depths fall below, inside
// and at the end of the scale.
struct Tables {
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    Tables() { colors->setRange({1000, 3000}); }
};

// With no format, a frame is ignored: the picture stays empty, values read 0 and a snapshot frame
// is refused.
TEST(DrawImage, NoFormatMeansEmptyBuffersAndZeroValues) {
    Tables t;
    DrawGray ir(t.greys);
    ir.draw(plane({1, 2, 3}));
    EXPECT_TRUE(ir.rgba().empty());
    EXPECT_EQ(ir.valueAt(0, 0), 0);
    EXPECT_FALSE(ir.addSnapshotFrame(plane({1})));
}

TEST(DrawImage, PicturesGoThroughTheirTables) {
    Tables t;
    DrawDepth depth(t.colors);
    depth.setImageFormat(planeFormat(4, 1));
    EXPECT_EQ(depth.rgba(), std::vector<std::uint32_t>(4, kBlack)) << "opaque black after the format";
    // 0 shows white, 999 (below the range) dark red, 3000 (the range end) blue, and 0xFFFF black.
    depth.draw(plane({0, 999, 3000, 0xFFFF}));
    EXPECT_EQ(depth.rgba(), (std::vector<std::uint32_t>{kWhite, kDarkRed, kBlue, kBlack}));
    EXPECT_EQ(depth.samples(), (std::vector<std::uint16_t>{0, 999, 3000, 0xFFFF}));

    DrawGray ir(t.greys);
    ir.setImageFormat(planeFormat(2, 1));
    // The default grey table maps a sample to sample / 257: 2570 gives 10 and 65535 gives 255.
    ir.draw(plane({257 * 10, 65535}));
    EXPECT_EQ(ir.rgba(), (std::vector<std::uint32_t>{grey(10), grey(255)}));

    // A table change shows on the held samples without a new frame.
    t.greys->setGain(0.5f);
    // recolor reapplies the table to the held samples. At gain 0.5, 10 becomes 5 and 255 becomes
    // 127, so the half is dropped.
    ir.recolor();
    EXPECT_EQ(ir.rgba(), (std::vector<std::uint32_t>{grey(5), grey(127)}));
}

TEST(DrawImage, ShortPlaneLeavesTheRestZero) {
    Tables t;
    DrawGray ir(t.greys);
    ir.setImageFormat(planeFormat(3, 1));
    ir.draw(plane({257, 514, 771}));
    // Samples missing from a short frame become 0 rather than keeping the previous frame's 514 and
    // 771.
    ir.draw(plane({257}));
    EXPECT_EQ(ir.samples(), (std::vector<std::uint16_t>{257, 0, 0}));
}

TEST(DrawImage, DoubleSizeScalesTheSamplesNearestNeighbour) {
    Tables t;
    DrawDepth depth(t.colors);
    depth.setAverageFrames(150);  // average over one frame
    depth.setScale(2);
    // A new scale is held until the next setImageFormat, so the current buffers keep their size.
    EXPECT_EQ(depth.scale(), 1) << "takes effect with the next format";
    depth.setImageFormat(planeFormat(2, 2));
    EXPECT_EQ(depth.scale(), 2);
    depth.draw(plane({0, 1000, 3000, 0xFFFF}));
    // 4 x 4 picture, each sample a 2 x 2 block; looked up after scaling.
    const std::uint32_t W = kWhite, R = kDarkRed, B = kBlue, K = kBlack;
    EXPECT_EQ(depth.rgba(), (std::vector<std::uint32_t>{W, W, R, R,  //
                                                         W, W, R, R,  //
                                                         B, B, K, K,  //
                                                         B, B, K, K}));
    // valueAt takes plane coordinates even when the picture is doubled, and returns 0 outside the
    // 2 x 2 plane.
    EXPECT_EQ(depth.valueAt(1, 0), 1000) << "values stay in plane coordinates";
    EXPECT_EQ(depth.valueAt(0, 1), 3000);
    EXPECT_EQ(depth.valueAt(2, 0), 0) << "outside the plane";
    depth.setScale(0);
    depth.setImageFormat(planeFormat(2, 2));
    EXPECT_EQ(depth.scale(), 2) << "0 leaves the scale unchanged";
}

TEST(DrawImage, AverageSpansHalfASecondOfFrames) {
    Tables t;
    DrawGray ir(t.greys);
    ir.setImageFormat(planeFormat(1, 1));
    // The rate is in hundredths of a frame per second, and a period is half a second of frames:
    // 30.00 fps gives 15.
    ir.setAverageFrames(3000);  // 30.00 fps: 15 frames
    for (std::uint16_t k = 1; k <= 14; ++k) {
        ir.draw(plane({k}));
    }
    EXPECT_EQ(ir.valueAt(0, 0), 0) << "no period complete yet";
    ir.draw(plane({15}));
    // 1 + ... + 15 = 120, and 120 / 15 = 8.
    EXPECT_EQ(ir.valueAt(0, 0), 8) << "(1 + ... + 15) / 15";
    ir.draw(plane({100}));
    // The averaged value holds the last completed period until the next one completes.
    EXPECT_EQ(ir.valueAt(0, 0), 8) << "the next period has just begun";

    // 1.50 fps gives under one frame per half second and 0 is unknown; both are treated as
    // one-frame periods.
    for (const std::uint16_t rate : {150, 0}) {  // 1.50 fps and unknown: every frame
        ir.setAverageFrames(rate);
        // clear drops the running sums, so the single frame opens and closes a new period.
        ir.clear();
        ir.draw(plane({42}));
        EXPECT_EQ(ir.valueAt(0, 0), 42) << rate;
    }
}

TEST(DrawImage, DepthAverageUsesValidSamplesOnly) {
    Tables t;
    DrawDepth depth(t.colors);
    depth.setImageFormat(planeFormat(3, 1));
    // 6.00 fps gives 3 frames per half second.
    depth.setAverageFrames(600);  // 3 frames
    depth.draw(plane({1000, 0, 1000}));
    depth.draw(plane({0, 0, 2000}));
    depth.draw(plane({0xFFFF, 0xFFFF, 2001}));
    EXPECT_EQ(depth.valueAt(0, 0), 1000) << "0 and 0xFFFF are left out";
    EXPECT_EQ(depth.valueAt(1, 0), 0xFFFF) << "no valid sample in the period";
    // Each pixel divides by its own count of valid samples: pixel 0 has only 1000 once, pixel 1
    // has none so it shows 0xFFFF, and pixel 2 truncates 5001 / 3.
    EXPECT_EQ(depth.valueAt(2, 0), 1667) << "5001 / 3";
    // The counts start over with the next period.
    depth.draw(plane({3000, 10, 10}));
    depth.draw(plane({0, 20, 20}));
    depth.draw(plane({0, 30, 30}));
    // Pixel 0 has one valid sample, 3000. Pixel 1's 10, 20 and 30 average to 20 with no carry-over
    // from the previous period.
    EXPECT_EQ(depth.valueAt(0, 0), 3000);
    EXPECT_EQ(depth.valueAt(1, 0), 20);
}

TEST(DrawImage, SnapshotOfOneFrameIsThatFrame) {
    Tables t;
    DrawGray ir(t.greys);
    ir.setImageFormat(planeFormat(2, 1));
    ir.draw(plane({9, 9}));
    // A one-frame snapshot blanks the picture to black and waits for its frame.
    ir.beginSnapshot(1);
    EXPECT_EQ(ir.rgba(), std::vector<std::uint32_t>(2, kBlack)) << "black until complete";
    EXPECT_TRUE(ir.addSnapshotFrame(plane({514, 7})));
    EXPECT_EQ(ir.samples(), (std::vector<std::uint16_t>{514, 7}));
    EXPECT_EQ(ir.deviation(), (std::vector<std::uint16_t>{0, 0}));
    // The mean 514 = 257 x 2 shows as grey(2).
    EXPECT_EQ(ir.rgba()[0], grey(2)) << "the mean is shown";
    EXPECT_EQ(ir.valueAt(0, 0), 514);
    // Once complete, further frames return false and leave the mean as it is.
    EXPECT_FALSE(ir.addSnapshotFrame(plane({1, 1}))) << "nothing more is taken";
    EXPECT_EQ(ir.samples()[0], 514);
    ir.endSnapshot();
    // Ending the snapshot drops the deviation buffer.
    EXPECT_TRUE(ir.deviation().empty());
}

TEST(DrawImage, SnapshotMeanAndDeviationInTenths) {
    Tables t;
    DrawGray ir(t.greys);
    ir.setImageFormat(planeFormat(3, 1));
    ir.beginSnapshot(4);
    // pixel 0: 1, 2, 3, 5 -> mean 2.75 -> 3; sd = sqrt(8.75 / 4) = 1.479 -> 15
    // pixel 1: 10 x 4 -> 10, 0
    // pixel 2: 0, 0, 65535, 65535 -> mean 32767.5 -> 32768; sd 32767.5 saturates
    const std::vector<std::vector<std::uint16_t>> frames = {
        {1, 10, 0}, {2, 10, 0}, {3, 10, 65535}, {5, 10, 65535}};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Only the fourth frame completes the snapshot and returns true.
        EXPECT_EQ(ir.addSnapshotFrame(plane(frames[k])), k == 3) << k;
    }
    EXPECT_EQ(ir.samples(), (std::vector<std::uint16_t>{3, 10, 32768}));
    EXPECT_EQ(ir.deviation(), (std::vector<std::uint16_t>{15, 0, 0xFFFF}));
    EXPECT_EQ(ir.valueAt(0, 0), 3);
}

TEST(DrawImage, DepthSnapshotOfZerosAndInvalidSamples) {
    Tables t;
    DrawDepth depth(t.colors);
    depth.setImageFormat(planeFormat(4, 1));
    depth.beginSnapshot(10);
    // pixel 0: 6 x 0, 4 x 0xFFFF; pixel 1: 5 x 0, 5 x 0xFFFF;
    // pixel 2: 1000 x 5, 0 x 3, 0xFFFF x 2; pixel 3: 1000, 1002 and zeros.
    for (int k = 0; k < 10; ++k) {
        const std::uint16_t p0 = k < 6 ? 0 : 0xFFFF;
        const std::uint16_t p1 = k < 5 ? 0 : 0xFFFF;
        const std::uint16_t p2 = k < 5 ? 1000 : (k < 8 ? 0 : 0xFFFF);
        const std::uint16_t p3 = k == 0 ? 1000 : (k == 1 ? 1002 : 0);
        EXPECT_EQ(depth.addSnapshotFrame(plane({p0, p1, p2, p3})), k == 9) << k;
    }
    // Pixel 0 has no valid sample and more zeros (6 to 4), so its mean is 0. Pixel 1 has a 5 to 5
    // tie and becomes 0xFFFF. Pixel 2's valid 1000s outweigh its zeros and invalids.
    EXPECT_EQ(depth.samples(), (std::vector<std::uint16_t>{0, 0xFFFF, 1000, 1001}));
    EXPECT_EQ(depth.deviation(), (std::vector<std::uint16_t>{0, 0, 0, 10})) << "sd of 1000, 1002 is 1.0";
    // valueAt gives 0xFFFF where no valid sample came in, even where the shown mean is 0.
    EXPECT_EQ(depth.valueAt(0, 0), 0xFFFF) << "averaged is invalid where nothing was measured";
    EXPECT_EQ(depth.valueAt(1, 0), 0xFFFF);
    EXPECT_EQ(depth.valueAt(3, 0), 1001);
    EXPECT_EQ(depth.rgba()[0], kWhite) << "mostly 'no distance' shows white";
    EXPECT_EQ(depth.rgba()[1], kBlack);
}

TEST(DrawImage, DepthClearEndsTheSnapshot) {
    Tables t;
    DrawDepth depth(t.colors);
    depth.setImageFormat(planeFormat(1, 1));
    // A two-frame snapshot stays incomplete after one frame.
    depth.beginSnapshot(2);
    EXPECT_FALSE(depth.addSnapshotFrame(plane({1000})));
    // clear also ends the snapshot, so the deviation goes and later frames are refused.
    depth.clear();
    EXPECT_TRUE(depth.deviation().empty());
    EXPECT_FALSE(depth.addSnapshotFrame(plane({1000}))) << "no snapshot to complete";
}

TEST(DrawImage, SnapshotEndedPartWayLeavesTheRunningAverageAlone) {
    // A snapshot of 128 frames ended after 60 (exit, or the stream stopped):
    // the next half second of live frames averages to their own value.
    Tables t;
    struct Case {
        const char* name;
        std::shared_ptr<DrawImage> renderer;
        std::uint16_t snapshotValue;
        std::uint16_t liveValue;
    };
    const Case cases[] = {{"IR", std::make_shared<DrawGray>(t.greys), 2000, 2000},
                          {"depth", std::make_shared<DrawDepth>(t.colors), 1000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawImage& r = *c.renderer;
        r.setImageFormat(planeFormat(1, 1));
        r.setAverageFrames(3000);  // 15 frames
        r.beginSnapshot(128);
        for (int k = 0; k < 60; ++k) {
            ASSERT_FALSE(r.addSnapshotFrame(plane({c.snapshotValue})));
        }
        r.endSnapshot();
        for (int k = 0; k < 15; ++k) {
            r.draw(plane({c.liveValue}));
        }
        EXPECT_EQ(r.valueAt(0, 0), c.liveValue);
    }
}

TEST(DrawImage, SnapshotTakesTheFormatOfItsFirstFrame) {
    Tables t;
    DrawGray ir(t.greys);
    // beginSnapshot comes before any format, and the format set afterwards is the one the
    // snapshot's frames use.
    ir.beginSnapshot(2);  // before any format
    ir.setImageFormat(planeFormat(2, 1));
    EXPECT_FALSE(ir.addSnapshotFrame(plane({4, 8})));
    EXPECT_TRUE(ir.addSnapshotFrame(plane({6, 8})));
    EXPECT_EQ(ir.samples(), (std::vector<std::uint16_t>{5, 8}));
    // The mean of 4 and 6 is 5, and the deviation of 4 and 6 is 1.0, stored as 10 tenths.
    EXPECT_EQ(ir.deviation(), (std::vector<std::uint16_t>{10, 0}));
}

// A 320 x 240 plane whose active area starts at (ax, ay) and is aw x ah.
ImageFormat rawFormat(std::uint16_t ax, std::uint16_t ay, std::uint16_t aw, std::uint16_t ah) {
    ImageFormat f = planeFormat(320, 240);
    f.active_start = {ax, ay};
    f.active_w = aw;
    f.active_h = ah;
    return f;
}

// Four RAW renderers, indexed 0 to 3, each at scale 2, so each covers a 640 x 480 quadrant of a
// 1280 x 960 window. Plane 1 starts at x 640 and plane 3 at (640, 480).
TEST(DrawRaw, WindowPixelsMapToTheirPlanesQuadrant) {
    Tables t;
    std::vector<std::unique_ptr<DrawRaw>> raws;
    for (std::uint8_t r = 0; r < 4; ++r) {
        raws.push_back(std::make_unique<DrawRaw>(t.greys, r));
        raws.back()->setScale(2);
        raws.back()->setImageFormat(rawFormat(0, 0, 320, 240));
    }
    // The outputs start at 99, so the zeros checked below show they were written.
    std::uint16_t x = 99, y = 99;
    // (641 - 640) / 2 = 0 and 1 / 2 = 0 give plane 1's sample (0, 0).
    EXPECT_TRUE(raws[1]->windowToImage(641, 1, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(raws[0]->windowToImage(641, 1, x, y)) << "right of plane 0";
    // 639 / 2 = 319 and 479 / 2 = 239 give plane 0's last sample.
    EXPECT_TRUE(raws[0]->windowToImage(639, 479, x, y));
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 239);
    EXPECT_TRUE(raws[3]->windowToImage(641, 481, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(raws[2]->windowToImage(641, 481, x, y));
    EXPECT_FALSE(raws[3]->windowToImage(1280, 481, x, y)) << "past the mosaic";
}

TEST(DrawRaw, ActiveAreaLimitsMappingAndValues) {
    Tables t;
    DrawRaw raw(t.greys, 0);
    raw.setAverageFrames(150);
    // The active area starts at (4, 2) and is 312 x 236, so window columns 4..315 and rows 2..237
    // map to 0..311 and 0..235.
    raw.setImageFormat(rawFormat(4, 2, 312, 236));
    std::uint16_t x = 0, y = 0;
    EXPECT_TRUE(raw.windowToImage(4, 2, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(raw.windowToImage(3, 2, x, y)) << "left of the active area";
    EXPECT_FALSE(raw.windowToImage(316, 2, x, y)) << "right of it";
    EXPECT_TRUE(raw.windowToImage(315, 237, x, y));
    EXPECT_EQ(x, 311);
    EXPECT_EQ(y, 235);

    std::vector<std::uint16_t> samples(320 * 240, 0);
    // 2 * 320 + 4 is the index of the active start in the full plane.
    samples[2 * 320 + 4] = 77;  // the active area's first sample
    raw.draw(plane(samples));
    // With one-frame periods, the averaged value is this frame's sample at the active start.
    EXPECT_EQ(raw.valueAt(0, 0), 77) << "values count from the active start";
}

}  // namespace
}  // namespace qor
