// The pipeline after failures and misuse: a stop the device refuses, an
// application that holds every frame, and starts while capture is on. After
// each the pipeline must come back to a clean start.
#include "log_capture.h"
#include "scripted_camera.h"
#include "stages.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCamera;
using Clock = std::chrono::steady_clock;

ScriptedCamera::Script fastScript() {
    ScriptedCamera::Script s;
    s.interval = 1ms;
    s.fillPlanes = false;
    s.formats = test::vgaDepthIrFormats(64, 48);
    // A stopped camera never times out here: no restart by the retry rule
    // can add events on a slow machine.
    s.idleTimeout = std::chrono::hours(1);
    return s;
}

// Waits (at most 10 s) until `done` holds.
template <typename Pred>
bool waitFor(Pred done) {
    const auto giveUp = Clock::now() + 10s;
    while (!done()) {
        if (Clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Rig {
    explicit Rig(ScriptedCamera::Script script = fastScript()) {
        auto dev = std::make_unique<ScriptedCamera>(script);
        device = dev.get();
        pl = test::makePipeline(std::move(dev));
    }
    unsigned short add(std::shared_ptr<EvtThread> stage) {
        unsigned short id = 0;
        EXPECT_EQ(pl->addPlProc(stage, 0, id), Success);
        return id;
    }
    // The next event, waiting: Success with a frame, or an error result.
    Result next(FrameData*& frame) {
        unsigned short proc = 99;
        frame = nullptr;
        return pl->getEvent(proc, &frame, true);
    }
    // Takes `n` frames, handing each back; true when their numbers rise.
    bool flows(int n) {
        std::uint32_t prev = 0;
        for (int i = 0; i < n; ++i) {
            FrameData* frame = nullptr;
            const Result r = next(frame);
            if (r != Success) {
                ADD_FAILURE() << "event " << r << " instead of a frame";
                return false;
            }
            const std::uint32_t number = frame->img[Depth].info.number;
            EXPECT_EQ(pl->releaseBuf(&frame), Success);
            if (i > 0 && number <= prev) {
                ADD_FAILURE() << "frame " << number << " after " << prev;
                return false;
            }
            prev = number;
        }
        return true;
    }
    ScriptedCamera* device;
    std::unique_ptr<PlFw> pl;
};

// A camera unplugged while streaming: its stop fails, frames are still
// queued inside a stage when the pipeline shuts down, and the device is
// opened again. Nothing from the first run may reach a stage after the wake.
TEST(PipelineRecovery, FailedStopThenShutdownWakeAndStartAgain) {
    Rig rig;
    auto jam = std::make_shared<test::JamStage>();
    test::JamStage* stage = jam.get();
    const unsigned short id = rig.add(jam);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    ASSERT_TRUE(stage->waitJammed());
    // Frames captured after the held one wait at the stage's input.
    ASSERT_TRUE(waitFor([&] { return rig.device->delivered.load() >= 6; }));

    test::LogCapture log;
    rig.device->setStopResult(Failed);
    EXPECT_EQ(rig.pl->stopCapture(), Failed);
    ASSERT_EQ(rig.pl->shutdownPl(), Success);
    const int seenBefore = stage->images.load();

    rig.device->setStopResult(Success);  // plugged in again
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    // A user event queues behind anything left at the stage's input, so once
    // it is answered the stage has seen all there was.
    int payload = 0;
    ASSERT_EQ(rig.pl->notifyEvent(id, 1, &payload), Success);
    EXPECT_EQ(stage->images.load(), seenBefore) << "a frame of the destroyed pool reached the stage";

    ASSERT_EQ(rig.pl->startCapture(), Success);
    EXPECT_TRUE(rig.flows(20));
    EXPECT_EQ(rig.pl->stopCapture(), Success);
    EXPECT_EQ(rig.pl->shutdownPl(), Success);
}

// The application keeps every frame of a camera-only pipeline (2 + 4) and
// reads no further: the camera stage finds the pool empty. Stopping, shutting
// down and destroying must still work, and return promptly.
TEST(PipelineRecovery, StopAndDestroyWhileTheApplicationHoldsEveryFrame) {
    Rig rig;
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    test::LogCapture log;
    std::vector<FrameData*> held;
    FrameData* frame = nullptr;
    Result r;
    while ((r = rig.next(frame)) == Success) {
        held.push_back(frame);
    }
    ASSERT_EQ(r, Empty);
    EXPECT_EQ(held.size(), 6u);
    // The give-up stopped the camera; an exhausted pool is reported once,
    // however long the application keeps its frames.
    ASSERT_TRUE(waitFor([&] { return rig.device->stops.load() >= 1; }));
    std::this_thread::sleep_for(300ms);
    unsigned short proc = 99;
    EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), NotAvailable);
    EXPECT_EQ(rig.device->stops.load(), 1u);

    const Result stopped = rig.pl->stopCapture();
    if (stopped != Success) {
        // A camera stage that cannot stop would make the destructor wait
        // for it forever: leave the pipeline behind and fail here.
        (void)rig.pl.release();
        FAIL() << "stopCapture answered " << stopped;
    }
    for (FrameData* h : held) {
        EXPECT_EQ(rig.pl->releaseBuf(&h), Success);  // taken back by the stop: harmless
    }
    // Capture starts again with the frames back in the pool.
    ASSERT_EQ(rig.pl->startCapture(), Success);
    EXPECT_TRUE(rig.flows(10));
    EXPECT_EQ(rig.pl->stopCapture(), Success);
    EXPECT_EQ(rig.pl->shutdownPl(), Success);
    rig.pl.reset();
}

// A start while capture is on is refused and changes nothing: the frames in
// the stages and with the application stay theirs.
TEST(PipelineRecovery, StartWhileCapturingIsRefused) {
    struct Case {
        const char* name;
        std::uint32_t endAfter;  // frames before the end of data; 0: streams on
    };
    for (const Case& c : {Case{"streaming", 0}, Case{"after the end of data", 3}}) {
        SCOPED_TRACE(c.name);
        ScriptedCamera::Script script = fastScript();
        script.endAfter = c.endAfter;
        Rig rig(script);
        rig.add(std::make_shared<test::PassStage>());
        ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
        ASSERT_EQ(rig.pl->startCapture(), Success);
        // The application keeps the first frame. The end-of-data event may
        // overtake the frames still inside the stage; at least the first of
        // three frames gets through (the stage drops only when more than
        // three messages wait for the application).
        FrameData* held = nullptr;
        bool ended = c.endAfter == 0;
        while (held == nullptr) {
            FrameData* frame = nullptr;
            const Result r = rig.next(frame);
            if (r == Success) {
                held = frame;
            } else {
                ASSERT_FALSE(ended);
                ASSERT_EQ(r, EndOfData);
                ended = true;
            }
        }
        while (!ended) {
            FrameData* frame = nullptr;
            const Result r = rig.next(frame);
            if (r == Success) {
                rig.pl->releaseBuf(&frame);
            } else {
                ASSERT_EQ(r, EndOfData);
                ended = true;
            }
        }

        {
            test::LogCapture log;
            EXPECT_EQ(rig.pl->startCapture(), InvalidState);
            EXPECT_NE(log.text().find("Capture is already started\n"), std::string::npos);
        }
        // Still lent to the application: handing it back takes it from the
        // used frames (a frame taken back by the pool keeps the pointer).
        EXPECT_EQ(rig.pl->releaseBuf(&held), Success);
        EXPECT_EQ(held, nullptr);
        if (c.endAfter == 0) {
            EXPECT_TRUE(rig.flows(20));
        }

        ASSERT_EQ(rig.pl->stopCapture(), Success);
        ASSERT_EQ(rig.pl->startCapture(), Success);
        if (c.endAfter == 0) {
            EXPECT_TRUE(rig.flows(10));
        } else {
            FrameData* frame = nullptr;
            Result r;
            while ((r = rig.next(frame)) == Success) {
                rig.pl->releaseBuf(&frame);
            }
            EXPECT_EQ(r, EndOfData);  // the scripted data stays ended
        }
        EXPECT_EQ(rig.pl->stopCapture(), Success);
        EXPECT_EQ(rig.pl->shutdownPl(), Success);
    }
}

}  // namespace
}  // namespace qor
