// The lens stage's handlers called directly: broadcasts, user events and the
// frame algorithm, compared with the facade's own conversions.
#include "lens_fixture.h"
#include "log_capture.h"
#include "pipeline/frame_data_internal.h"
#include "pipeline/stage_links.h"

#include <sorrel/lens_conv_thread.h>

#include <gtest/gtest.h>

namespace qor {
namespace {

using test::makeLens;
using test::PinholeCoefs;
using test::planeFormat;

// Opens the stage's hooks to the test.
class Probe : public LensConvThread {
public:
    using LensConvThread::LensConvThread;
    using LensConvThread::recvChgFmt;
    using LensConvThread::recvChgProp;
    using LensConvThread::recvImage;
    using LensConvThread::recvUserEvent;
};

constexpr std::uint16_t kW = 64, kH = 48;

// k1 = -0.3 gives real distortion, so corrected planes differ from raw ones. camCorrects sets
// cam_dist, which marks the camera as correcting distortion itself.
CameraProperty property(bool camCorrects = false) {
    PinholeCoefs c{40, 40, 31.5, 23.25};
    c.k1 = -0.3;
    CameraProperty p;
    p.lens = makeLens(kW, kH, c, 40);
    p.lens.cam_dist = camCorrects;
    p.fov = test::kPinholeFov;
    return p;
}

// Planes left out keep their value-initialised format.
ImageFormats formats(bool depth = true, bool ir = true) {
    ImageFormats f{};
    if (depth) {
        f[Depth] = planeFormat(kW, kH);
    }
    if (ir) {
        f[Ir] = planeFormat(kW, kH);
    }
    return f;
}

// A frame as the pool delivers it, with a depth pattern that has invalid
// samples and an IR pattern.
std::unique_ptr<FrameDataInternal> makeFrame(const ImageFormats& f, bool withPcd) {
    // The frame is built without a pool (nullptr); withPcd decides whether point storage is
    // allocated.
    auto frame = std::make_unique<FrameDataInternal>(nullptr);
    frame->resize(f, withPcd);
    auto& depth = frame->img[Depth].data;
    for (std::size_t n = 0; n < depth.size(); ++n) {
        // Every 11th sample (n = 0, 11, 22, ...) is 0, which gives invalid depth points. The
        // others are 400 + n, truncated to 16 bits.
        depth[n] = n % 11 == 0 ? 0 : static_cast<std::uint16_t>(400 + n);
    }
    auto& ir = frame->img[Ir].data;
    for (std::size_t n = 0; n < ir.size(); ++n) {
        ir[n] = static_cast<std::uint16_t>(3 + n * 5);
    }
    // Both planes carry number 17, so the cloud's copied header can be recognised.
    frame->img[Depth].info.number = 17;
    frame->img[Ir].info.number = 17;
    return frame;
}

// The facade configured as the stage configures its own.
LensConv reference(bool world = false, const PosOrgRotation& pos = {}) {
    // Same lens record, fov and format as readyStage, so this facade's outputs are the expected
    // results.
    LensConv conv;
    EXPECT_EQ(conv.setLensPrm(property().lens, property().fov), Success);
    EXPECT_EQ(conv.setFormat(planeFormat(kW, kH)), Success);
    // The position is applied only for world-coordinate references.
    if (world) {
        conv.setPosOrgRotation(pos);
    }
    return conv;
}

ImageData corrected(LensConv& conv, const ImageData& in, bool isDepth) {
    ImageData out;
    out.resize(planeFormat(kW, kH));
    EXPECT_EQ(conv.correctDist(in, isDepth, out), Success);
    return out;
}

// attr is compared for every point, but coordinates only for valid ones. An ASSERT failure returns
// from this helper only.
void expectSamePoints(const PcdData& got, const PcdData& want) {
    ASSERT_EQ(got.data.size(), want.data.size());
    for (std::size_t n = 0; n < got.data.size(); ++n) {
        ASSERT_EQ(got.data[n].attr, want.data[n].attr) << n;
        if (want.data[n].attr != kInvalidPoint) {
            ASSERT_EQ(got.data[n].x, want.data[n].x) << n;
            ASSERT_EQ(got.data[n].y, want.data[n].y) << n;
            ASSERT_EQ(got.data[n].z, want.data[n].z) << n;
        }
    }
}

std::unique_ptr<Probe> readyStage(bool pcd, bool correct, bool camCorrects = false,
                                  const ImageFormats& f = formats()) {
    // The property broadcast precedes the format broadcast because the facade accepts a format
    // only after a lens record.
    auto stage = std::make_unique<Probe>(pcd, correct);
    EXPECT_EQ(stage->recvChgProp(property(camCorrects)), Success);
    EXPECT_EQ(stage->recvChgFmt(f), Success);
    return stage;
}

TEST(LensConvThread, KindQueueAndPointCloudFlag) {
    Probe withPcd(true, false), without(false, true);
    EXPECT_EQ(withPcd.getKind(), LensConvStage);
    EXPECT_EQ(withPcd.getMaxQueuingFrames(), 8);
    // The flag is true only when the stage was built with pcd = true.
    EXPECT_TRUE(pointCloudFlagOf(withPcd));
    EXPECT_FALSE(pointCloudFlagOf(without));
    // A stage of another class that reports the lens kind makes no clouds.
    struct Impostor : EvtThread {
        ProcKind getKind() override { return LensConvStage; }
    } impostor;
    EXPECT_FALSE(pointCloudFlagOf(impostor));
}

TEST(LensConvThread, UserEvents) {
    auto stage = readyStage(true, true);
    {
        test::LogCapture log;
        // A null payload is refused for every code, including the unknown 7, so the null check
        // comes before the code is looked at.
        for (unsigned char code : {0, 1, 2, 3, 4, 7}) {
            EXPECT_EQ(stage->recvUserEvent(code, nullptr), NullPointer) << int(code);
        }
        EXPECT_NE(log.text().find("[ERR][recvUserEvent:"), std::string::npos);
    }
    {
        test::LogCapture log;
        int dummy = 0;
        EXPECT_EQ(stage->recvUserEvent(7, &dummy), InvalidArgument);
        EXPECT_NE(log.text().find("Unknown Event : 7\n"), std::string::npos);
    }
    // Code 0 reports whether the stage corrects images, 1 sets correction, 2 selects world
    // coordinates, 3 sets the position, and 4 attaches IR to points.
    bool answer = false;
    EXPECT_EQ(stage->recvUserEvent(0, &answer), Success);
    EXPECT_TRUE(answer);
    bool off = false, on = true;
    EXPECT_EQ(stage->recvUserEvent(1, &off), Success);
    EXPECT_EQ(stage->recvUserEvent(2, &on), Success);
    PosOrgRotation pos{{1, 2, 3}, {0, 0, 0}};
    EXPECT_EQ(stage->recvUserEvent(3, &pos), Success);
    std::uint8_t attach = 1;
    EXPECT_EQ(stage->recvUserEvent(4, &attach), Success);

    // The camera corrects distortion itself: the stage must not.
    auto camStage = readyStage(true, true, true);
    answer = true;
    EXPECT_EQ(camStage->recvUserEvent(0, &answer), Success);
    EXPECT_FALSE(answer);
    // With a camera that corrects, both turning correction on and turning it off are Unsupported.
    EXPECT_EQ(camStage->recvUserEvent(1, &on), Unsupported);
    EXPECT_EQ(camStage->recvUserEvent(1, &off), Unsupported);
}

TEST(LensConvThread, PointCloudOnlyKeepsRawPlanes) {
    // pcd = true, correct = false: the planes stay raw and unmarked, yet the cloud is computed
    // from a corrected copy of the depth plane.
    auto stage = readyStage(true, false);
    auto frame = makeFrame(formats(), true);
    const ImageData rawDepth = frame->img[Depth];
    const ImageData rawIr = frame->img[Ir];
    ASSERT_EQ(stage->recvImage(*frame), Success);
    EXPECT_EQ(frame->img[Depth].data, rawDepth.data);
    EXPECT_EQ(frame->img[Ir].data, rawIr.data);
    EXPECT_EQ(frame->img[Depth].info.conv_stat, 0);

    LensConv conv = reference();
    const ImageData depth = corrected(conv, rawDepth, true);
    PcdData want;
    want.data.resize(depth.data.size());
    ASSERT_EQ(conv.convPcdCamera(depth, want), Success);
    expectSamePoints(frame->pcd, want);
    // IR attachment was not requested, so points carry no attribute kind.
    EXPECT_EQ(frame->pcd.attr_kind, kAttrNone);
    // The cloud carries the depth plane's header, marked corrected.
    EXPECT_EQ(frame->pcd.info.number, 17u);
    EXPECT_EQ(frame->pcd.info.conv_stat, kConvStatDistCorrected);
}

TEST(LensConvThread, CorrectionOnlyReplacesPlanes) {
    // correct = true without a cloud: both planes are replaced by their corrected versions and
    // marked, and no points are produced.
    auto stage = readyStage(false, true);
    auto frame = makeFrame(formats(), false);
    const ImageData rawDepth = frame->img[Depth];
    const ImageData rawIr = frame->img[Ir];
    ASSERT_EQ(stage->recvImage(*frame), Success);
    LensConv conv = reference();
    EXPECT_EQ(frame->img[Depth].data, corrected(conv, rawDepth, true).data);
    EXPECT_EQ(frame->img[Ir].data, corrected(conv, rawIr, false).data);
    EXPECT_EQ(frame->img[Depth].info.conv_stat, kConvStatDistCorrected);
    EXPECT_EQ(frame->img[Ir].info.conv_stat, kConvStatDistCorrected);
    EXPECT_EQ(frame->img[Ir].info.number, 17u);
    EXPECT_TRUE(frame->pcd.data.empty());
    // The IR plane keeps its size over frames (storage exchanged, not lost).
    auto next = makeFrame(formats(), false);
    // The second frame has the same pattern, so its IR result must equal the first frame's.
    ASSERT_EQ(stage->recvImage(*next), Success);
    EXPECT_EQ(next->img[Ir].data, corrected(conv, rawIr, false).data);
}

TEST(LensConvThread, IrAttachedToValidPointsInWorldCoordinates) {
    auto stage = readyStage(true, true);
    std::uint8_t attach = 1;
    bool world = true;
    PosOrgRotation pos{{10, -20, 30}, {5, 10, 15}};
    // All three events arrive before the frame, so that frame uses IR attachment and world
    // coordinates at pos.
    ASSERT_EQ(stage->recvUserEvent(4, &attach), Success);
    ASSERT_EQ(stage->recvUserEvent(2, &world), Success);
    ASSERT_EQ(stage->recvUserEvent(3, &pos), Success);
    auto frame = makeFrame(formats(), true);
    const ImageData rawDepth = frame->img[Depth];
    const ImageData rawIr = frame->img[Ir];
    ASSERT_EQ(stage->recvImage(*frame), Success);

    LensConv conv = reference(true, pos);
    const ImageData depth = corrected(conv, rawDepth, true);
    const ImageData ir = corrected(conv, rawIr, false);
    PcdData want;
    want.data.resize(depth.data.size());
    ASSERT_EQ(conv.convPcdWorld(depth, want), Success);
    EXPECT_EQ(frame->pcd.attr_kind, kAttrIr);
    std::size_t invalid = 0;
    // Each valid point's attr is the corrected IR sample at the same index, and invalid points
    // stay kInvalidPoint.
    for (std::size_t n = 0; n < want.data.size(); ++n) {
        const Point3d& p = frame->pcd.data[n];
        if (want.data[n].attr == kInvalidPoint) {
            ASSERT_EQ(p.attr, kInvalidPoint) << n;
            ++invalid;
            continue;
        }
        ASSERT_EQ(p.attr, ir.data[n]) << n;
        ASSERT_EQ(p.x, want.data[n].x) << n;
        ASSERT_EQ(p.z, want.data[n].z) << n;
    }
    // Ensures the zero samples of the pattern really produced invalid points, so the invalid
    // branch was exercised.
    EXPECT_GT(invalid, 0u);
}

TEST(LensConvThread, IrOnlyStreamCorrectsIrWithoutPointCloud) {
    const ImageFormats irOnly = formats(false, true);
    // The stage asks for clouds and the frame has point storage, but without a depth plane only IR
    // is corrected and no points are filled.
    auto stage = readyStage(true, true, false, irOnly);
    auto frame = makeFrame(irOnly, true);
    const ImageData rawIr = frame->img[Ir];
    ASSERT_EQ(stage->recvImage(*frame), Success);
    LensConv conv = reference();
    EXPECT_EQ(frame->img[Ir].data, corrected(conv, rawIr, false).data);
    EXPECT_TRUE(frame->pcd.data.empty());
}

TEST(LensConvThread, CameraCorrectedPlanesAreUsedAsTheyCome) {
    auto stage = readyStage(true, true, true);  // correctImages cleared by the lens record
    std::uint8_t attach = 1;
    ASSERT_EQ(stage->recvUserEvent(4, &attach), Success);
    auto frame = makeFrame(formats(), true);
    const ImageData rawDepth = frame->img[Depth];
    const ImageData rawIr = frame->img[Ir];
    ASSERT_EQ(stage->recvImage(*frame), Success);
    // Both planes arrive already corrected by the camera and are not changed.
    EXPECT_EQ(frame->img[Depth].data, rawDepth.data);
    EXPECT_EQ(frame->img[Ir].data, rawIr.data);
    LensConv conv = reference();
    PcdData want;
    want.data.resize(rawDepth.data.size());
    // The expected cloud comes from the raw depth plane, with the raw IR sample as the attribute
    // of each valid point.
    ASSERT_EQ(conv.convPcdCamera(rawDepth, want), Success);
    for (std::size_t n = 0; n < want.data.size(); ++n) {
        ASSERT_EQ(frame->pcd.data[n].attr, want.data[n].attr == kInvalidPoint ? kInvalidPoint : rawIr.data[n]);
        ASSERT_EQ(frame->pcd.data[n].x, want.data[n].x);
    }
    EXPECT_EQ(frame->pcd.info.conv_stat & kConvStatDistCorrected, 0);
}

TEST(LensConvThread, BroadcastAndFrameFailures) {
    Probe stage(true, true);
    {
        test::LogCapture log;
        // A format before any lens record fails inside the facade. The log shows the Result as a
        // number, 6 here alongside InvalidState.
        EXPECT_EQ(stage.recvChgFmt(formats()), InvalidState);
        EXPECT_NE(log.text().find("Failed to setFormat : 6\n"), std::string::npos);
    }
    {
        CameraProperty bad = property();
        bad.lens.focal_len = 0;
        test::LogCapture log;
        // A zero focal length is refused and logged as 5, alongside InvalidArgument.
        EXPECT_EQ(stage.recvChgProp(bad), InvalidArgument);
        EXPECT_NE(log.text().find("Failed to setLensPrm : 5\n"), std::string::npos);
    }
    {
        // Before the format broadcast: the frame's correction is refused.
        ASSERT_EQ(stage.recvChgProp(property()), Success);
        // The failed format broadcast left the facade with only a lens record, so correcting the
        // first frame is refused.
        auto frame = makeFrame(formats(), true);
        test::LogCapture log;
        EXPECT_EQ(stage.recvImage(*frame), InvalidState);
        EXPECT_NE(log.text().find("Failed to correctDist : 6\n"), std::string::npos);
    }
    {
        // A pool without point arrays: the conversion fails, the planes are
        // already corrected.
        ASSERT_EQ(stage.recvChgFmt(formats()), Success);
        auto frame = makeFrame(formats(), false);
        test::LogCapture log;
        // Correction runs before the point conversion: when the conversion fails on missing point
        // storage, the depth plane is already corrected and marked.
        EXPECT_EQ(stage.recvImage(*frame), InvalidArgument);
        EXPECT_NE(log.text().find("Failed to convPcd(0) : 5\n"), std::string::npos);
        EXPECT_EQ(frame->img[Depth].info.conv_stat, kConvStatDistCorrected);
    }
}

}  // namespace
}  // namespace qor
