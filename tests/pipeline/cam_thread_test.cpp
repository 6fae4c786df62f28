// Camera stage: frame-rate measurement, retries and give-ups, slave-trigger
// waiting, end of data, pool exhaustion, drops and the playback position.
#include "log_capture.h"
#include "pipeline/capture_stop.h"
#include "pipeline/fps_meter.h"
#include "scripted_camera.h"
#include "stages.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <map>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCamera;

TEST(FpsMeter, CycleIsHalfASecondOfTheNominalRate) {
    EXPECT_EQ(FpsMeter::cycleFor(3000), 15u);
    EXPECT_EQ(FpsMeter::cycleFor(100), 1u);
    EXPECT_EQ(FpsMeter::cycleFor(199), 1u);
    EXPECT_EQ(FpsMeter::cycleFor(0), 1u);
    EXPECT_EQ(FpsMeter::cycleFor(6000), 30u);
}

TEST(FpsMeter, RateIsReportedOnceACycleCompletes) {
    FpsMeter meter;
    meter.setCycle(15);
    TimeStamp t{100, 999990000};
    EXPECT_EQ(meter.step(t), kFpsUnknown);  // first frame after a reset
    for (int i = 1; i <= 15; ++i) {
        t.tv_nsec += 33333000;  // exactly 33333 us, borrowing across seconds
        if (t.tv_nsec >= 1000000000) {
            t.tv_nsec -= 1000000000;
            ++t.tv_sec;
        }
        const std::uint16_t fps = meter.step(t);
        EXPECT_EQ(fps, i < 15 ? kFpsUnknown : 3000) << i;
    }
    meter.reset();
    EXPECT_EQ(meter.step(t), kFpsUnknown);
}

TEST(FpsMeter, BackwardClockCountsAsNoTimeAndFastRatesSaturate) {
    FpsMeter meter;
    meter.setCycle(2);
    meter.step(TimeStamp{10, 0});
    meter.step(TimeStamp{9, 0});  // the clock went back: counts as 0 us
    // 4 ms over the cycle of two frames: 2 ms each, 500.00 fps.
    EXPECT_EQ(meter.step(TimeStamp{9, 4000000}), 50000);
    meter.step(TimeStamp{9, 4500000});
    // 0.5 ms per frame is 2000.00 fps, beyond the 16-bit field: the largest value.
    EXPECT_EQ(meter.step(TimeStamp{9, 5000000}), 0xFFFE);
}

// The camera's cancel goes out only while the loop is inside a capture, and
// a cancel that comes after the capture returned is taken by one more: a
// cancel left in the device would end the next run at its first capture.
TEST(CaptureStop, CancelsOnlyACaptureAndMakesSureItIsTaken) {
    CaptureStop stop;
    int cancels = 0;
    const auto cancel = [&cancels] { ++cancels; };

    // Outside a capture (waiting for a free frame): no cancel, the loop ends.
    stop.request(cancel);
    EXPECT_TRUE(stop.waitRequest(0ms));
    EXPECT_FALSE(stop.enterCapture());
    EXPECT_EQ(cancels, 0);

    // Inside a capture that the cancel ends.
    stop.reset();
    EXPECT_FALSE(stop.waitRequest(0ms));
    ASSERT_TRUE(stop.enterCapture());
    stop.request(cancel);
    stop.request(cancel);  // asked twice: one cancel
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(stop.leaveCapture(Canceled));
    EXPECT_FALSE(stop.enterCapture());

    // The capture returned a frame just before the cancel arrived: capture
    // again until the cancel is taken.
    stop.reset();
    ASSERT_TRUE(stop.enterCapture());
    stop.request(cancel);
    EXPECT_TRUE(stop.leaveCapture(Success));
    EXPECT_TRUE(stop.leaveCapture(Timeout));
    EXPECT_FALSE(stop.leaveCapture(Canceled));
    EXPECT_EQ(cancels, 2);

    // Without a request, captures go on.
    stop.reset();
    ASSERT_TRUE(stop.enterCapture());
    EXPECT_FALSE(stop.leaveCapture(Success));
    EXPECT_TRUE(stop.enterCapture());
}

struct Fixture {
    explicit Fixture(ScriptedCamera::Script script, CameraType type = CameraType::Usb, int stages = 0) {
        auto dev = std::make_unique<ScriptedCamera>(script);
        device = dev.get();
        pl = test::makePipeline(std::move(dev), type);
        for (int i = 0; i < stages; ++i) {
            std::shared_ptr<EvtThread> s = std::make_shared<test::PassStage>();
            unsigned short id = 0;
            EXPECT_EQ(pl->addPlProc(s, 0, id), Success);
        }
    }
    void start() {
        ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
        ASSERT_EQ(pl->startCapture(), Success);
    }
    // Next event: a frame (returned, caller releases) or an error result.
    Result next(FrameData*& frame, unsigned short& proc) {
        frame = nullptr;
        return pl->getEvent(proc, &frame, true);
    }
    ScriptedCamera* device;
    std::unique_ptr<PlFw> pl;
};

// Frame numbers count every capture from 0, and the first frame restarts
// the measurement, so a rate is published with frames 10, 20, ...: each
// over the ten frames since the one ten numbers earlier. Their capture time
// stamps tell what it should be; a slow machine may drop either frame of a
// pair (then that pair is not compared) or hold the stage up between a
// capture and its measurement (the long interval keeps that small).
TEST(CamThread, StampsTheMeasuredFrameRate) {
    ScriptedCamera::Script script;
    script.modes = {test::defaultMode(1, 2000)};  // cycle of 10 frames
    script.interval = 20ms;
    script.fillPlanes = false;
    Fixture fx(script, CameraType::Usb, 1);
    fx.start();
    struct Seen {
        std::uint16_t fps;
        double timeUs;  // capture time stamp
    };
    std::map<std::uint32_t, Seen> seen;  // by frame number
    int compared = 0;
    for (int i = 0; i < 100 && compared < 2; ++i) {
        FrameData* f = nullptr;
        unsigned short proc = 0;
        ASSERT_EQ(fx.next(f, proc), Success);
        const auto& info = f->img[Depth].info;
        const std::uint32_t n = info.number;
        seen[n] = {f->fps, info.time.tv_sec * 1e6 + info.time.tv_nsec / 1e3};
        fx.pl->releaseBuf(&f);
        if (n == 0) {
            EXPECT_EQ(seen[n].fps, kFpsUnknown);  // first frame after the start
        } else if (n % 10 == 0 && seen.count(n - 10) != 0) {
            const double expected = 10 * 1e8 / (seen[n].timeUs - seen[n - 10].timeUs);
            EXPECT_NEAR(seen[n].fps, expected, expected * 0.2) << "frame " << n;
            ++compared;
        } else if (n < 10) {
            EXPECT_EQ(seen[n].fps, kFpsUnknown) << "frame " << n;
        }
    }
    EXPECT_EQ(compared, 2);
}

TEST(CamThread, RestartsTheCameraAfterEachOfFiveTimeOuts) {
    ScriptedCamera::Script script;
    script.interval = 1ms;
    script.fillPlanes = false;
    Fixture fx(script);
    fx.start();
    FrameData* f = nullptr;
    unsigned short proc = 0;
    ASSERT_EQ(fx.next(f, proc), Success);
    fx.pl->releaseBuf(&f);
    const unsigned stops = fx.device->stops, starts = fx.device->starts;
    fx.device->injectTimeouts(5);
    test::LogCapture quiet;
    for (int i = 0; i < 10000 && fx.device->starts - starts < 5; ++i) std::this_thread::sleep_for(1ms);
    // Frames continue after the restarts, without an error event.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(fx.next(f, proc), Success);
        fx.pl->releaseBuf(&f);
    }
    EXPECT_EQ(fx.device->stops - stops, 5u);
    EXPECT_EQ(fx.device->starts - starts, 5u);
}

TEST(CamThread, GivesUpAfterTheSixthTimeOut) {
    ScriptedCamera::Script script;
    script.interval = 1ms;
    script.idleTimeout = std::chrono::hours(1);  // the stopped camera adds no time-outs of its own
    Fixture fx(script);
    fx.start();
    FrameData* f = nullptr;
    unsigned short proc = 9;
    ASSERT_EQ(fx.next(f, proc), Success);
    fx.pl->releaseBuf(&f);
    const unsigned stops = fx.device->stops;
    test::LogCapture log;
    fx.device->injectTimeouts(6);
    Result r;
    while ((r = fx.next(f, proc)) == Success) fx.pl->releaseBuf(&f);  // frames already on their way
    EXPECT_EQ(r, Timeout);
    EXPECT_EQ(proc, 0);
    // Five restarts and the final stop, which comes just after the report.
    for (int i = 0; i < 10000 && fx.device->stops - stops < 6; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(fx.device->stops - stops, 6u);
    fx.pl->stopCapture();
    EXPECT_NE(log.text().find("Give up retry(5)\n"), std::string::npos);
}

TEST(CamThread, SlaveTriggerWaitsSilentlyUpToItsLimit) {
    ScriptedCamera::Script script;
    script.trigger = Slave;
    script.idleTimeout = std::chrono::hours(1);
    script.fillPlanes = false;
    script.formats = test::vgaDepthIrFormats(8, 8);  // keep each of the many loops cheap
    script.interval = 1ms;
    Fixture fx(script);
    fx.start();
    FrameData* f = nullptr;
    unsigned short proc = 9;
    ASSERT_EQ(fx.next(f, proc), Success);  // streaming: the trigger type is known
    fx.pl->releaseBuf(&f);
    const unsigned stops = fx.device->stops, captures = fx.device->captures;
    test::LogCapture log;
    fx.device->injectTimeouts(86400);
    Result r;
    while ((r = fx.next(f, proc)) == Success) fx.pl->releaseBuf(&f);  // frames already on their way
    EXPECT_EQ(r, Timeout);
    EXPECT_EQ(proc, 0);
    for (int i = 0; i < 10000 && fx.device->stops - stops < 1; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(fx.device->stops - stops, 1u);  // no restarts, one stop
    EXPECT_GE(fx.device->captures - captures, 86400u);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fx.pl->getEvent(proc, &f, false), NotAvailable);  // reported once
    fx.pl->stopCapture();
    EXPECT_NE(log.text().find("Slave wait count exceeded fixed maximum (86400)\n"), std::string::npos);
}

// Three frames cannot be dropped on the way: the application queue takes
// three messages (two frames and the end-of-data notice at most) before the
// stage in front of it drops. A stopped scripted camera never times out
// here, so that the retry rule cannot restart it however slowly the test
// reads.
TEST(CamThread, EndOfDataIsReportedOnceAndStopsTheCamera) {
    ScriptedCamera::Script script;
    script.interval = 1ms;
    script.endAfter = 3;
    script.idleTimeout = std::chrono::hours(1);
    Fixture fx(script, CameraType::Usb, 1);
    fx.start();
    std::vector<std::uint32_t> numbers;
    FrameData* f = nullptr;
    unsigned short proc = 9;
    Result r;
    while ((r = fx.next(f, proc)) == Success) {
        numbers.push_back(f->img[Depth].info.number);
        fx.pl->releaseBuf(&f);
    }
    EXPECT_EQ(r, EndOfData);
    EXPECT_EQ(proc, 0);
    // The event overtakes frames still inside stage 1; they follow it.
    while (numbers.size() < 3 && (r = fx.next(f, proc)) == Success) {
        numbers.push_back(f->img[Depth].info.number);
        fx.pl->releaseBuf(&f);
    }
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 1, 2}));
    // The stop follows the report.
    for (int i = 0; i < 10000 && fx.device->stops.load() < 1; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(fx.pl->getEvent(proc, &f, false), NotAvailable);  // reported once
    EXPECT_EQ(fx.device->stops.load(), 1u);
}

TEST(CamThread, ReportsAnExhaustedPoolAndGoesOn) {
    ScriptedCamera::Script script;
    script.interval = 1ms;
    script.fillPlanes = false;
    Fixture fx(script);  // camera stage only: 2 + 4 frames
    test::LogCapture log;
    fx.start();
    std::this_thread::sleep_for(200ms);  // the application holds on to nothing yet...
    // ...but does not read either: all six frames wait in its queue.
    std::vector<FrameData*> held;
    Result r;
    FrameData* f = nullptr;
    unsigned short proc = 9;
    while ((r = fx.next(f, proc)) == Success) held.push_back(f);
    EXPECT_EQ(held.size(), 6u);
    EXPECT_EQ(r, Empty);
    EXPECT_EQ(proc, 0);
    EXPECT_EQ(fx.pl->stopCapture(), Success);
    for (FrameData* h : held) fx.pl->releaseBuf(&h);
    // Reported by the retry step, under its own name.
    const std::string text = log.text();
    const std::size_t at = text.find("Give up retry(5)\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.rfind("[ERR][retryCapture:", at), text.rfind("[ERR][", at)) << text;
}

// A device without a trigger (a recording) answers Unsupported: the stage
// streams free-running without a word. Any other failure is logged.
TEST(CamThread, TriggerTypeReadFailures) {
    for (const auto& [answer, logged] : {std::pair{Unsupported, false}, std::pair{Failed, true}}) {
        SCOPED_TRACE(answer);
        ScriptedCamera::Script script;
        script.interval = 1ms;
        script.fillPlanes = false;
        script.triggerResult = answer;
        Fixture fx(script);
        test::LogCapture log;
        fx.start();
        FrameData* f = nullptr;
        unsigned short proc = 9;
        ASSERT_EQ(fx.next(f, proc), Success);  // the loop has read the trigger type
        fx.pl->releaseBuf(&f);
        EXPECT_EQ(fx.pl->stopCapture(), Success);
        EXPECT_EQ(log.text().find("get Extension Trigger Type is failed\n") != std::string::npos, logged);
    }
}

TEST(CamThread, DropsWhenStageOneIsFullAndMarksTheNextFrame) {
    ScriptedCamera::Script script;
    script.interval = 1ms;
    script.fillPlanes = false;
    auto dev = std::make_unique<ScriptedCamera>(script);
    ScriptedCamera* device = dev.get();
    auto pl = test::makePipeline(std::move(dev));
    auto stage = std::make_shared<test::CountingStage>(3);
    test::CountingStage* gate = stage.get();
    std::shared_ptr<EvtThread> s = stage;
    unsigned short id = 0;
    ASSERT_EQ(pl->addPlProc(s, 0, id), Success);
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    gate->hold(true);
    ASSERT_EQ(pl->startCapture(), Success);
    while (device->delivered.load() < 30) std::this_thread::sleep_for(1ms);
    gate->hold(false);

    bool sawMarkedAfterGap = false;
    std::uint32_t prev = 0;
    bool first = true;
    for (int i = 0; i < 20; ++i) {
        FrameData* f = nullptr;
        unsigned short proc = 0;
        ASSERT_EQ(pl->getEvent(proc, &f, true), Success);
        const std::uint32_t n = f->img[Depth].info.number;
        const bool marked = (f->img[Depth].info.frm_err & kFrmErrLost) != 0;
        if (!first && n != prev + 1) {
            EXPECT_TRUE(marked) << "frame " << n << " follows a gap";
            sawMarkedAfterGap = sawMarkedAfterGap || marked;
        } else if (!first) {
            EXPECT_FALSE(marked) << "frame " << n;
        }
        prev = n;
        first = false;
        pl->releaseBuf(&f);
    }
    EXPECT_TRUE(sawMarkedAfterGap);
    pl->stopCapture();
}

TEST(CamThread, PlaybackFramesCarryThePositionAndPausedOnesNoRate) {
    ScriptedCamera::Script script;
    script.interval = 1ms;
    script.endAfter = 1000;
    script.servesPlayback = true;
    script.modes = {test::defaultMode(1, 100)};  // cycle of one frame: rates at once
    Fixture fx(script, CameraType::Playback);
    fx.start();
    FrameData* f = nullptr;
    unsigned short proc = 0;
    ASSERT_EQ(fx.next(f, proc), Success);
    fx.pl->releaseBuf(&f);
    ASSERT_EQ(fx.next(f, proc), Success);
    EXPECT_EQ(f->play_time.total, 1000u);
    EXPECT_GE(f->play_time.current, 1u);
    EXPECT_NE(f->fps, kFpsUnknown);
    fx.pl->releaseBuf(&f);

    fx.device->setPlayState(PlayBack::Pause);
    std::this_thread::sleep_for(20ms);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(fx.next(f, proc), Success);
        fx.pl->releaseBuf(&f);
    }
    ASSERT_EQ(fx.next(f, proc), Success);
    EXPECT_EQ(f->fps, kFpsUnknown);
    fx.pl->releaseBuf(&f);
    fx.pl->stopCapture();
}

}  // namespace
}  // namespace qor
