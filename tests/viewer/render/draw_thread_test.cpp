// The drawing stage's hooks, called as the stage's worker would call them.
#include "render/color_table.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"
#include "render/draw_thread.h"
#include "render/gray_table.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using testing_render::planeFormat;

// Opens the stage's hooks to the test.
class OpenDrawThread : public DrawThread {
public:
    using DrawThread::DrawThread;
    using DrawThread::enableFrameDrop;
    using DrawThread::recvChgFmt;
    using DrawThread::recvChgProp;
    using DrawThread::recvImage;
    using DrawThread::recvReset;
    using DrawThread::recvUserEvent;
    // Exposes selfMax, the queue limit that recvChgProp sets.
    std::uint8_t queueLimit() const { return selfMax; }
};

class TestFrame : public FrameData {};

// Three 2 x 1 planes, and a frame whose first three image planes hold {1000, 2000}. The cloud has
// one point at depth 1500 and one default point, which the renderer leaves out. The colour range
// is 1000 to 3000.
struct DrawThreadTest : ::testing::Test {
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    RendererArray renderers = createRenderers(colors, greys);
    OpenDrawThread stage{renderers};
    ImageFormats formats{};
    TestFrame frame;

    DrawThreadTest() {
        colors->setRange({1000, 3000});
        formats[Depth] = planeFormat(2, 1);
        formats[Ir] = planeFormat(2, 1);
        formats[RawG1] = planeFormat(2, 1);
        for (std::size_t k = 0; k < 3; ++k) {
            frame.img[k].data = {1000, 2000};
        }
        frame.pcd.data = {Point3d{0, 1.0f, 2.0f, 1500.0f}, Point3d{}};
    }
    // Relies on the kDrawPcd slot holding a DrawPcd.
    DrawPcd& pcd() { return static_cast<DrawPcd&>(*renderers[kDrawPcd]); }
};

TEST_F(DrawThreadTest, StageIdentity) {
    EXPECT_EQ(stage.getKind(), OtherStage);
    // 8 is the limit before any property change; recvChgProp lowers it (see queueLimit below).
    EXPECT_EQ(stage.getMaxQueuingFrames(), 8);
    EXPECT_TRUE(stage.enableFrameDrop());
}

TEST_F(DrawThreadTest, PropertyChangeKeepsOneFrameQueuedAndSetsTheAverage) {
    CameraProperty prop;
    prop.mode.fps = 400;  // 4.00 fps: 2 frames
    EXPECT_EQ(stage.recvChgProp(prop), Success);
    EXPECT_EQ(stage.queueLimit(), 1);
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    frame.img[Ir].data = {10, 20};
    ASSERT_EQ(stage.recvImage(frame), Success);
    EXPECT_EQ(renderers[kDrawIr]->valueAt(0, 0), 0) << "half a period";
    frame.img[Ir].data = {30, 40};
    ASSERT_EQ(stage.recvImage(frame), Success);
    // After the second frame each pixel is the mean of both frames: (10 + 30) / 2 = 20 and (20 +
    // 40) / 2 = 30.
    EXPECT_EQ(renderers[kDrawIr]->valueAt(0, 0), 20);
    EXPECT_EQ(renderers[kDrawIr]->valueAt(1, 0), 30);
}

TEST_F(DrawThreadTest, FormatsReachEveryRendererAndTheCloudTakesDepths) {
    formats[Depth] = planeFormat(4, 3);
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    EXPECT_EQ(renderers[kDrawDepth]->format(), formats[Depth]);
    EXPECT_EQ(renderers[kDrawIr]->format(), formats[Ir]);
    EXPECT_EQ(renderers[kDrawRaw1]->format(), formats[RawG1]);
    // The second raw plane has no format in formats, so its renderer stays at zero pixels.
    EXPECT_EQ(renderers[kDrawRaw1 + 1]->format().pixels, 0u);
    // The point cloud takes the depth plane's format.
    EXPECT_EQ(renderers[kDrawPcd]->format(), formats[Depth]);
}

TEST_F(DrawThreadTest, FramesBecomePicturesAndPoints) {
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    ASSERT_EQ(stage.recvImage(frame), Success);
    // Depth 1000 is the bottom of the 1000 to 3000 colour range.
    EXPECT_EQ(renderers[kDrawDepth]->rgba()[0], 0xFF00007F);
    EXPECT_EQ(renderers[kDrawRaw1]->samples(), (std::vector<std::uint16_t>{1000, 2000}));
    std::vector<Point3d> points;
    pcd().copyColoredPoints(points);
    ASSERT_EQ(points.size(), 1u) << "the invalid point is left out";
    // The point is coloured by its depth, 1500, through the same colour table.
    EXPECT_EQ(points[0].attr, colors->lookup(1500));

    stage.recvReset();
    EXPECT_EQ(renderers[kDrawDepth]->rgba()[0], 0xFF000000);
    pcd().copyColoredPoints(points);
    EXPECT_TRUE(points.empty());
}

TEST_F(DrawThreadTest, KeptPicturesOutlastOneStopAndAnUnchangedStart) {
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    ASSERT_EQ(stage.recvImage(frame), Success);
    const auto depthPicture = renderers[kDrawDepth]->rgba();
    std::vector<Point3d> points;

    stage.keepPictures();
    // This reset keeps the pictures because keepPictures came just before it.
    stage.recvReset();
    EXPECT_EQ(renderers[kDrawDepth]->rgba(), depthPicture) << "the stop keeps the last frame";
    pcd().copyColoredPoints(points);
    EXPECT_EQ(points.size(), 1u);
    // The start after it: the depth format stays, the IR format changes.
    ImageFormats next = formats;
    next[Ir] = planeFormat(4, 1);
    ASSERT_EQ(stage.recvChgFmt(next), Success);
    EXPECT_EQ(renderers[kDrawDepth]->rgba(), depthPicture) << "same format: kept until the next frame";
    EXPECT_EQ(renderers[kDrawIr]->rgba(), std::vector<std::uint32_t>(4, 0xFF000000)) << "new format: cleared";
    pcd().copyColoredPoints(points);
    EXPECT_EQ(points.size(), 1u);

    // Kept once only: the next start and stop clear as always.
    const std::vector<std::uint32_t> black(2, 0xFF000000);
    // The keep was used by the previous start, so the same formats now clear the depth picture.
    ASSERT_EQ(stage.recvChgFmt(next), Success);
    EXPECT_EQ(renderers[kDrawDepth]->rgba(), black);
    ASSERT_EQ(stage.recvImage(frame), Success);
    ASSERT_NE(renderers[kDrawDepth]->rgba(), black);
    stage.recvReset();
    EXPECT_EQ(renderers[kDrawDepth]->rgba(), black);

    // A reset in snapshot mode uses the keeping up as well.
    std::uint8_t one = 1;
    stage.keepPictures();
    // A snapshot is started between keepPictures and the reset.
    ASSERT_EQ(stage.recvUserEvent(0, &one), Success);
    stage.recvReset();
    ASSERT_EQ(stage.recvUserEvent(1, nullptr), Success);
    ASSERT_EQ(stage.recvImage(frame), Success);
    stage.recvReset();
    // The reset during the snapshot used up the keep, so this later reset clears.
    EXPECT_EQ(renderers[kDrawDepth]->rgba(), black);

    // A scale asked for since is a new size: the picture is sized again.
    ASSERT_EQ(stage.recvImage(frame), Success);
    stage.keepPictures();
    stage.recvReset();
    // At scale 2 the 2 x 1 depth plane becomes a 4 x 2 picture of 8 pixels, so the kept picture is
    // sized again and cleared. The raw renderer's scale is unchanged, so its samples stay.
    renderers[kDrawDepth]->setScale(2);
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    EXPECT_EQ(renderers[kDrawDepth]->rgba(), std::vector<std::uint32_t>(8, 0xFF000000));
    EXPECT_EQ(renderers[kDrawRaw1]->samples(), (std::vector<std::uint16_t>{1000, 2000}));
}

TEST_F(DrawThreadTest, UserEvents) {
    // Event 0 without a count fails and leaves snapshot mode off.
    EXPECT_EQ(stage.recvUserEvent(0, nullptr), NullPointer);
    EXPECT_FALSE(stage.inSnapshot());
    EXPECT_EQ(stage.recvUserEvent(2, nullptr), InvalidArgument);
    EXPECT_EQ(stage.recvUserEvent(255, nullptr), InvalidArgument);
    std::uint8_t frames = 16;
    EXPECT_EQ(stage.recvUserEvent(0, &frames), Success);
    EXPECT_TRUE(stage.inSnapshot());
    for (const auto& r : renderers) {
        // The snapshot length reaches every renderer, not only the depth one.
        EXPECT_EQ(r->snapshotLength(), 16);
    }
    EXPECT_EQ(stage.recvUserEvent(1, nullptr), Success);
    EXPECT_FALSE(stage.inSnapshot());
}

TEST_F(DrawThreadTest, CompletedSnapshotEndsDataExactlyOnce) {
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    std::uint8_t frames = 2;
    ASSERT_EQ(stage.recvUserEvent(0, &frames), Success);
    EXPECT_EQ(stage.recvImage(frame), Success);
    // While a snapshot collects, the picture stays black.
    EXPECT_EQ(renderers[kDrawDepth]->rgba()[0], 0xFF000000) << "black while collecting";
    frame.img[Depth].data = {1002, 2000};
    EXPECT_EQ(stage.recvImage(frame), EndOfData);
    // Mean of pixel 0: (1000 + 1002) / 2 = 1001. Pixel 1 is 2000 in both frames.
    EXPECT_EQ(renderers[kDrawDepth]->samples(), (std::vector<std::uint16_t>{1001, 2000}));
    // Pixel 0 varies between the two frames and reads 10; pixel 1 is constant and reads 0.
    EXPECT_EQ(renderers[kDrawDepth]->deviation(), (std::vector<std::uint16_t>{10, 0}));
    for (int k = 0; k < 3; ++k) {
        // After completion, frames return Success and change nothing until event 1 ends snapshot
        // mode.
        EXPECT_EQ(stage.recvImage(frame), Success) << "later frames are ignored";
    }
    EXPECT_EQ(renderers[kDrawDepth]->samples()[0], 1001);
    std::vector<Point3d> points;
    pcd().copyColoredPoints(points);
    EXPECT_EQ(points.size(), 1u) << "the snapshot cloud";

    ASSERT_EQ(stage.recvUserEvent(1, nullptr), Success);
    EXPECT_EQ(stage.recvImage(frame), Success);
    // With snapshot mode off, the next frame is drawn as it comes.
    EXPECT_EQ(renderers[kDrawDepth]->samples()[0], 1002) << "drawing again";
}

TEST_F(DrawThreadTest, DoubleSizePicturesFromTheStage) {
    for (const auto& r : renderers) {
        // Every renderer is scaled before the format change, so the pictures are sized at scale 2
        // when the formats arrive.
        r->setScale(2);
    }
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    ASSERT_EQ(stage.recvImage(frame), Success);
    const auto& rgba = renderers[kDrawIr]->rgba();
    ASSERT_EQ(rgba.size(), 8u);
    const std::uint32_t a = greys->lookup(1000), b = greys->lookup(2000);
    // Each sample covers 2 x 2 pixels: a 2 x 1 plane gives two rows of a, a, b, b.
    EXPECT_EQ(rgba, (std::vector<std::uint32_t>{a, a, b, b, a, a, b, b}));
}

}  // namespace
}  // namespace qor
