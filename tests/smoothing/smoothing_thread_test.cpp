// SmoothingThread: its user events, its frames, and the stage in a pipeline.
#include <smoothing/smoothing.h>

#include "log_capture.h"
#include "pipeline/frame_data_internal.h"
#include "test_images.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Opens the hooks to the test, which calls them as the worker would.
class ProbeStage : public SmoothingThread {
public:
    using SmoothingThread::SmoothingThread;
    using SmoothingThread::recvChgFmt;
    using SmoothingThread::recvChgProp;
    using SmoothingThread::recvImage;
    using SmoothingThread::recvUserEvent;
};

// Small frame size shared by the fixture and by the format-mismatch test, which uses kW + 1.
constexpr int kW = 24;
constexpr int kH = 10;

// Gives each test a depth/IR frame sized for kW x kH. `input` keeps the unfiltered depth, so tests
// can compare against it or restore it after recvImage filters the frame in place.
struct StageFixture : testing::Test {
    StageFixture() : frame(nullptr) {
        formats = test::vgaDepthIrFormats(kW, kH);
        frame.resize(formats, false);
        input = test::randomImage(kW, kH, 71, 900, 1400, 10);
        frame.img[Depth].data = input.data;
        frame.img[Ir].data = test::randomImage(kW, kH, 72, 0, 500, 0).data;
    }

    ImageFormats formats;
    FrameDataInternal frame;
    test::Image input;
};

// Codes 0..2 ask whether the stage may run median, bilateral or flying pixel. Each answer is true
// unless the camera's properties say the camera already applies that filter, whether set by
// resetProp or by recvChgProp.
TEST_F(StageFixture, QueriesAnswerFromTheCameraFilters) {
    ProbeStage stage(false, false, false);
    auto answers = [&] {
        std::array<bool, 3> a{};
        for (unsigned char code = 0; code < 3; ++code) {
            a[code] = !a[code];  // the answer must overwrite this
            EXPECT_EQ(stage.recvUserEvent(code, &a[code]), Success);
        }
        return a;
    };
    EXPECT_EQ(answers(), (std::array<bool, 3>{true, true, true}));
    CameraProperty prop;
    prop.filters.cam_med_filt = true;
    ASSERT_EQ(stage.resetProp(prop), Success);
    EXPECT_EQ(answers(), (std::array<bool, 3>{false, true, true}));
    prop.filters = {false, true, true};
    ASSERT_EQ(stage.recvChgProp(prop), Success);
    EXPECT_EQ(answers(), (std::array<bool, 3>{true, false, false}));
}

// Codes 7 and above are unknown and give InvalidArgument. Codes 0..6 are known but refuse a null
// payload with NullPointer and an error line starting with the method's tag.
TEST_F(StageFixture, RefusesUnknownCodesAndNullPayloads) {
    ProbeStage stage(true, true, true);
    bool flag = true;
    for (unsigned char code : {7, 8, 100, 255}) {
        test::LogCapture log;
        EXPECT_EQ(stage.recvUserEvent(code, &flag), InvalidArgument);
        EXPECT_NE(log.text().find("Unknown user event : " + std::to_string(code)), std::string::npos);
    }
    for (unsigned char code = 0; code <= 6; ++code) {
        test::LogCapture log;
        EXPECT_EQ(stage.recvUserEvent(code, nullptr), NullPointer);
        const std::string text = log.text();
        EXPECT_EQ(text.rfind("[ERR][recvUserEvent:", 0), 0u) << text;
        EXPECT_NE(text.find("Invalid Argument(nullptr)"), std::string::npos);
    }
    // Nothing was switched by the refusals: the three filters still run.
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    ASSERT_EQ(stage.recvImage(frame), Success);
    EXPECT_NE(frame.img[Depth].data, input.data);
}

// Starts with every filter off, so depth and IR pass through untouched. Then filters are switched
// one at a time, and the stage's default window (3), log test, threshold 130 and cross window are
// checked against the reference.
TEST_F(StageFixture, SwitchesDecideWhatTheFrameGets) {
    ProbeStage stage(false, false, false);
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    const auto ir = frame.img[Ir].data;
    ASSERT_EQ(stage.recvImage(frame), Success);
    EXPECT_EQ(frame.img[Depth].data, input.data);
    EXPECT_EQ(frame.img[Ir].data, ir);

    bool on = true;
    ASSERT_EQ(stage.recvUserEvent(SmoothingThread::kEnableMedian, &on), Success);
    ASSERT_EQ(stage.recvImage(frame), Success);
    EXPECT_EQ(frame.img[Depth].data, test::referenceMedian(input, 3).data);
    EXPECT_EQ(frame.img[Ir].data, ir);

    bool off = false;
    ASSERT_EQ(stage.recvUserEvent(SmoothingThread::kEnableMedian, &off), Success);
    ASSERT_EQ(stage.recvUserEvent(SmoothingThread::kEnableFlyingPixel, &on), Success);
    // Restores the raw depth, since the previous recvImage left the median result in the frame.
    frame.img[Depth].data = input.data;
    ASSERT_EQ(stage.recvImage(frame), Success);
    EXPECT_EQ(frame.img[Depth].data, test::referenceFlyingPixel(input, 3, true, 130, true).data);
}

// Changing the caller's struct after kSetParams has no effect, and a rejected set leaves the
// earlier valid parameters in force, so the frame gets the 5x5 median.
TEST_F(StageFixture, ParametersAreCopiedAndBadOnesRefused) {
    ProbeStage stage(true, false, false);
    ASSERT_EQ(stage.recvChgFmt(formats), Success);
    SmoothingParams params;
    params.median.ksize = 5;
    ASSERT_EQ(stage.recvUserEvent(SmoothingThread::kSetParams, &params), Success);
    params.median.ksize = 3;  // the stage holds its own copy
    SmoothingParams bad;
    bad.median.ksize = 4;
    {
        test::LogCapture log;
        EXPECT_EQ(stage.recvUserEvent(SmoothingThread::kSetParams, &bad), OutOfRange);
        EXPECT_NE(log.text().find("Invalid parameter : median ksize"), std::string::npos);
    }
    ASSERT_EQ(stage.recvImage(frame), Success);
    EXPECT_EQ(frame.img[Depth].data, test::referenceMedian(input, 5).data);
}

// The format says 25x10 but the plane holds 24x10. The stage reports the mismatch and leaves the
// depth unfiltered.
TEST_F(StageFixture, PlaneThatDoesNotMatchTheFormatIsReported) {
    ProbeStage stage(true, false, false);
    ASSERT_EQ(stage.recvChgFmt(test::vgaDepthIrFormats(kW + 1, kH)), Success);
    test::LogCapture log;
    EXPECT_EQ(stage.recvImage(frame), InvalidArgument);
    EXPECT_NE(log.text().find("does not match the format 25x10"), std::string::npos);
    EXPECT_EQ(frame.img[Depth].data, input.data);
}

// `frame` is reused: depth is restored to `input` between the two runs, so both stages filter the
// same samples.
TEST_F(StageFixture, TwoThreadsGiveTheSameFrame) {
    ProbeStage one(true, true, true);
    ProbeStage two(true, true, true);
    two.setThreadCount(2);
    ASSERT_EQ(one.recvChgFmt(formats), Success);
    ASSERT_EQ(two.recvChgFmt(formats), Success);
    ASSERT_EQ(one.recvImage(frame), Success);
    const auto once = frame.img[Depth].data;
    frame.img[Depth].data = input.data;
    ASSERT_EQ(two.recvImage(frame), Success);
    EXPECT_EQ(frame.img[Depth].data, once);
}

// The typed commands carry the event codes of the table above.
static_assert(SmoothingThread::QueryFilter{SmoothingFilter::Bilateral, nullptr}.code() == 1);
// The typed commands' codes: a query's code is the filter's index (Median 0, Bilateral 1,
// FlyingPixel 2), an enable is 3 plus that index, and SetParams is 6.
static_assert(SmoothingThread::EnableFilter{SmoothingFilter::Median, true}.code() == 3);
static_assert(SmoothingThread::EnableFilter{SmoothingFilter::FlyingPixel, true}.code() == 5);
static_assert(SmoothingThread::SetParams::code() == 6);

// A camera that applies bilateral filtering itself.
class BilateralCamera : public test::ScriptedCamera {
public:
    // Marks bilateral as done by the camera, so the stage's bilateral query must answer false.
    explicit BilateralCamera(Script s) : ScriptedCamera(std::move(s)) { filters.cam_bil_filt = true; }
};

// Drives the stage through a running pipeline. Events arrive by raw code and by typed command,
// refused events must change nothing, and every captured frame must be exactly the 5x5 median of
// the camera's pattern, with bilateral and flying pixel off.
TEST(SmoothingPipeline, FiltersEveryFrameAndAnswersEvents) {
    test::CameraScript script;
    script.formats = test::vgaDepthIrFormats(64, 48);
    script.interval = std::chrono::milliseconds(2);
    auto pl = test::makePipeline(std::make_unique<BilateralCamera>(script));
    std::shared_ptr<EvtThread> stage = std::make_shared<SmoothingThread>(false, false, false);
    unsigned short id = 0;
    ASSERT_EQ(pl->addPlProc(stage, 0, id), Success);
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);

    // Each entry starts opposite to its expected answer, so a passing check proves the stage wrote
    // it.
    bool may[3] = {false, true, false};
    for (unsigned char code = 0; code < 3; ++code) {
        ASSERT_EQ(pl->notifyEvent(id, code, &may[code]), Success);
    }
    EXPECT_TRUE(may[0]);
    EXPECT_FALSE(may[1]);  // the camera filters already
    EXPECT_TRUE(may[2]);
    // The typed commands ask the same questions of the same filters.
    for (const auto filter : {SmoothingFilter::Median, SmoothingFilter::Bilateral, SmoothingFilter::FlyingPixel}) {
        // Preset to the wrong answer for the same reason.
        bool answer = !may[static_cast<int>(filter)];
        ASSERT_EQ(notify(*pl, id, SmoothingThread::QueryFilter{filter, &answer}), Success);
        EXPECT_EQ(answer, may[static_cast<int>(filter)]);
    }
    ASSERT_EQ(notify(*pl, id, SmoothingThread::EnableFilter{SmoothingFilter::FlyingPixel, false}), Success);
    bool on = true;
    ASSERT_EQ(pl->notifyEvent(id, SmoothingThread::kEnableMedian, &on), Success);
    SmoothingParams params;
    params.median.ksize = 5;
    ASSERT_EQ(pl->notifyEvent(id, SmoothingThread::kSetParams, &params), Success);
    {
        test::LogCapture log;
        // These refusals come between the last accepted settings and capture, so the frame checks
        // below also show they left the settings as they were.
        EXPECT_EQ(pl->notifyEvent(id, 9, &on), InvalidArgument);
        EXPECT_EQ(pl->notifyEvent(id, SmoothingThread::kEnableBilateral, nullptr), NullPointer);
    }

    ASSERT_EQ(pl->startCapture(), Success);
    for (int i = 0; i < 5; ++i) {
        unsigned short proc = 99;
        FrameData* frame = nullptr;
        ASSERT_EQ(pl->getEvent(proc, &frame, true), Success);
        ASSERT_NE(frame, nullptr);
        // The camera's pattern for this frame number, filtered by the reference.
        Frame raw;
        raw.img[Depth].data.resize(64 * 48);
        test::ScriptedCamera::fillPattern(raw, frame->img[Depth].info.number);
        const test::Image in{64, 48, raw.img[Depth].data};
        EXPECT_EQ(frame->img[Depth].data, test::referenceMedian(in, 5).data) << "frame " << i;
        ASSERT_EQ(pl->releaseBuf(&frame), Success);
    }
    ASSERT_EQ(pl->stopCapture(), Success);
    ASSERT_EQ(pl->shutdownPl(), Success);
}

}  // namespace
}  // namespace qor
