// The lens stage inside a running pipeline: point arrays sized by the
// controller, events through notifyEvent, and the property reset on the
// controller's thread racing the worker's handlers (run under
// ThreadSanitizer in CI).
#include "lens_fixture.h"
#include "log_capture.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qor {
namespace {

using test::makeLens;
using test::PinholeCoefs;

constexpr std::uint16_t kW = 64, kH = 48;

LensInfo lensRecord() {
    PinholeCoefs c{40, 40, 32, 24};
    c.k1 = -0.2;
    // A lens with k1 = -0.2 on the 64 x 48 sensor.
    return makeLens(kW, kH, c, 40);
}

// The scripted camera with a usable lens record.
class LensCamera : public test::ScriptedCamera {
public:
    explicit LensCamera(test::CameraScript script) : ScriptedCamera(std::move(script)) {
        // The scripted camera reports this record and the table fov to the pipeline.
        lensInfo = lensRecord();
        fov = test::kTableFov;
    }
};

test::CameraScript smallScript() {
    test::CameraScript s;
    s.formats = test::vgaDepthIrFormats(kW, kH);
    // A 500 µs frame interval keeps frames arriving quickly during the tests.
    s.interval = std::chrono::microseconds(500);
    return s;
}

struct Running {
    std::unique_ptr<PlFw> pl;
    std::shared_ptr<LensConvThread> stage;  // a second owner, for resetProp
    // Filled by addPlProc and used to address notifyEvent to this stage.
    unsigned short id = 0;
};

Running startPipeline(bool pcd, bool correct) {
    Running r;
    r.pl = test::makePipeline(std::make_unique<LensCamera>(smallScript()));
    r.stage = std::make_shared<LensConvThread>(pcd, correct);
    // The pipeline gets one owner of the stage, while Running keeps another so resetProp can be
    // called from a separate thread.
    std::shared_ptr<EvtThread> proc = r.stage;
    EXPECT_EQ(r.pl->addPlProc(proc, 0, r.id), Success);
    EXPECT_EQ(r.pl->wakeupPl(0, false, nullptr), Success);
    EXPECT_EQ(r.pl->startCapture(), Success);
    return r;
}

FrameData* nextFrame(PlFw& pl) {
    for (;;) {
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        // Blocks until an event. An event without a frame is an error event from stage proc: it is
        // recorded and the loop keeps waiting.
        const Result r = pl.getEvent(proc, &frame, true);
        if (r != Success) {
            ADD_FAILURE() << "getEvent " << r;
            return nullptr;
        }
        if (frame) {
            return frame;
        }
        ADD_FAILURE() << "error event of stage " << proc;
    }
}

TEST(LensStagePipeline, FramesCarryCorrectedPlanesAndPointClouds) {
    Running run = startPipeline(true, true);
    std::uint8_t attach = 1;
    // Events reach the stage through notifyEvent with the same codes as recvUserEvent, and the
    // answer to code 0 is written back into own.
    ASSERT_EQ(run.pl->notifyEvent(run.id, 4, &attach), Success);
    {
        test::LogCapture log;
        int dummy = 0;
        EXPECT_EQ(run.pl->notifyEvent(run.id, 7, &dummy), InvalidArgument);
    }
    bool own = false;
    ASSERT_EQ(run.pl->notifyEvent(run.id, 0, &own), Success);
    EXPECT_TRUE(own);
    for (int i = 0; i < 5; ++i) {
        FrameData* frame = nextFrame(*run.pl);
        ASSERT_NE(frame, nullptr);
        // The controller sizes the point arrays to one point per pixel, 64 x 48 = 3072.
        EXPECT_EQ(frame->pcd.data.size(), std::size_t{kW} * kH);
        EXPECT_EQ(frame->img[Depth].info.conv_stat & kConvStatDistCorrected, kConvStatDistCorrected);
        EXPECT_EQ(frame->img[Ir].info.conv_stat & kConvStatDistCorrected, kConvStatDistCorrected);
        EXPECT_EQ(frame->pcd.info.number, frame->img[Depth].info.number);
        // Each frame is returned to the pool so that capture can keep delivering.
        ASSERT_EQ(run.pl->releaseBuf(&frame), Success);
    }
    EXPECT_EQ(run.pl->stopCapture(), Success);
    EXPECT_EQ(run.pl->shutdownPl(), Success);
}

TEST(LensStagePipeline, StageWithoutPointCloudLeavesFramesWithoutPoints) {
    Running run = startPipeline(false, true);
    FrameData* frame = nextFrame(*run.pl);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->pcd.data.empty());
    ASSERT_EQ(run.pl->releaseBuf(&frame), Success);
    EXPECT_EQ(run.pl->shutdownPl(), Success);
}

// The property record is reset on this thread (as the controller does after
// a playback directory change) while the worker corrects frames and handles
// events; the maps are rebuilt between the two lens models each time.
TEST(LensStagePipeline, ResetPropRacesTheWorker) {
    Running run = startPipeline(true, true);
    std::atomic<bool> stop{false};
    std::atomic<int> resets{0};
    std::thread controller([&] {
        CameraProperty prop;
        prop.lens = lensRecord();
        while (!stop.load()) {
            // The fov alternates on every reset, so the stage rebuilds its maps between the two
            // lens models.
            prop.fov = resets % 2 == 0 ? test::kPinholeFov : test::kTableFov;
            EXPECT_EQ(run.stage->resetProp(prop), Success);
            ++resets;
        }
    });
    std::uint8_t attach = 0;
    bool world = false;
    PosOrgRotation pos{{1, 2, 3}, {10, 20, 30}};
    // Runs at least 60 frames and continues until 20 or more resets have happened, so that resets
    // overlap frame handling.
    for (int i = 0; i < 60 || resets.load() < 20; ++i) {
        FrameData* frame = nextFrame(*run.pl);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->pcd.data.size(), std::size_t{kW} * kH);
        ASSERT_EQ(run.pl->releaseBuf(&frame), Success);
        // Attachment and coordinate mode toggle every frame, so the event handlers also run
        // alongside the resets.
        attach ^= 1;
        world = !world;
        ASSERT_EQ(run.pl->notifyEvent(run.id, 4, &attach), Success);
        ASSERT_EQ(run.pl->notifyEvent(run.id, 2, &world), Success);
        ASSERT_EQ(run.pl->notifyEvent(run.id, 3, &pos), Success);
    }
    // The controller thread is stopped and joined before capture stops, so no reset reaches a
    // stage that is shutting down.
    stop = true;
    controller.join();
    EXPECT_EQ(run.pl->stopCapture(), Success);
    EXPECT_EQ(run.pl->shutdownPl(), Success);
}

}  // namespace
}  // namespace qor
