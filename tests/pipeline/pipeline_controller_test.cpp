// The pipeline controller end to end over the scripted camera.
#include "log_capture.h"
#include "pipeline/pipeline.h"
#include "scripted_camera.h"
#include "stages.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::CountingStage;
using test::PassStage;
using test::ScriptedCamera;

// Frames every 2 ms with unfilled planes at 64x48, so tests get frames quickly and cheaply.
ScriptedCamera::Script fastScript() {
    ScriptedCamera::Script s;
    s.interval = 2ms;
    s.fillPlanes = false;
    s.formats = test::vgaDepthIrFormats(64, 48);  // the controller does not care about size
    return s;
}

struct Rig {
    explicit Rig(ScriptedCamera::Script script = fastScript()) {
        // The raw pointer is taken before the unique_ptr moves into the pipeline, so the tests can
        // read the camera's counters through it.
        auto dev = std::make_unique<ScriptedCamera>(script);
        device = dev.get();
        pl = test::makePipeline(std::move(dev));
    }
    // Returns the id that addPlProc assigns; if the add fails, the failure is recorded and 0 is
    // returned.
    unsigned short add(std::shared_ptr<EvtThread> stage, std::size_t userBuf = 0) {
        unsigned short id = 0;
        EXPECT_EQ(pl->addPlProc(stage, userBuf, id), Success);
        return id;
    }
    // Takes `n` frames and hands them back; returns their numbers. Counts
    // the frames that follow a gap without being marked as such.
    std::vector<std::uint32_t> take(int n) {
        std::vector<std::uint32_t> numbers;
        for (int i = 0; i < n; ++i) {
            // proc starts at 99, so the check below shows that getEvent wrote it. Frames for the
            // application come with proc 0, while stages are numbered from 1.
            unsigned short proc = 99;
            FrameData* frame = nullptr;
            EXPECT_EQ(pl->getEvent(proc, &frame, true), Success);
            if (frame == nullptr) break;
            EXPECT_EQ(proc, 0);
            const std::uint32_t number = frame->img[Depth].info.number;
            // A jump in frame number counts as an unmarked gap only when the later frame lacks
            // kFrmErrLost; for example, 4 followed by 6 without the flag counts one.
            if (!numbers.empty() && number != numbers.back() + 1 && !(frame->img[Depth].info.frm_err & kFrmErrLost)) {
                ++unmarkedGaps;
            }
            numbers.push_back(number);
            EXPECT_EQ(pl->releaseBuf(&frame), Success);
            // releaseBuf clears the caller's pointer once the frame is handed back.
            EXPECT_EQ(frame, nullptr);
        }
        return numbers;
    }
    ScriptedCamera* device;
    std::unique_ptr<PlFw> pl;
    int unmarkedGaps = 0;
};

// Frames arrive in capture order; a frame lost on the way (a slow machine
// makes stages drop) shows as a gap, and the frame after it is marked.
void expectInOrder(Rig& rig, int frames) {
    const std::vector<std::uint32_t> numbers = rig.take(frames);
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(frames));
    // Sorted with no equal neighbours means the numbers strictly increase, so a gap is allowed but
    // a repeat or a reversal is not.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()) &&
                std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end());
    EXPECT_EQ(rig.unmarkedGaps, 0);
}

TEST(PipelineController, FramesFlowInOrderThroughStages) {
    Rig rig;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<EvtThread> stage = std::make_shared<PassStage>();
        unsigned short id = 0;
        ASSERT_EQ(rig.pl->addPlProc(stage, 0, id), Success);
        // Stage ids are given in order of adding, starting at 1.
        EXPECT_EQ(id, i + 1);
        // addPlProc takes the stage out of the caller's shared_ptr, leaving it empty.
        EXPECT_EQ(stage, nullptr);  // the pipeline owns it now
    }
    // The pipeline must be awake before capture can start.
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    expectInOrder(rig, 30);
    ASSERT_EQ(rig.pl->stopCapture(), Success);
    ASSERT_EQ(rig.pl->shutdownPl(), Success);
}

TEST(PipelineController, AddingStagesIsCheckedAndClosedOnceAwake) {
    Rig rig;
    std::shared_ptr<EvtThread> none;
    unsigned short id = 0;
    {
        test::LogCapture log;
        EXPECT_EQ(rig.pl->addPlProc(none, 0, id), NullPointer);
        EXPECT_NE(log.text().find("proc is nullptr\n"), std::string::npos);
    }
    rig.add(std::make_shared<PassStage>());
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    // A second wake succeeds without doing anything, so the device is opened only once.
    EXPECT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);  // already awake: nothing done
    EXPECT_EQ(rig.device->opens.load(), 1u);
    std::shared_ptr<EvtThread> late = std::make_shared<PassStage>();
    test::LogCapture log;
    EXPECT_EQ(rig.pl->addPlProc(late, 0, id), InvalidState);
    EXPECT_NE(log.text().find("Pipeline is already wakeup\n"), std::string::npos);
    // A refused stage is left with the caller; only an accepted stage is moved out.
    EXPECT_NE(late, nullptr);
}

// Each round builds a pipeline with three stages of depth 8. The pool is 33 frames in queue mode
// and 29 in callback mode, where the application receives no frames, and shutdown empties it to 0.
TEST(PipelineController, PoolHoldsEveryStagesQueueAndTheApplicationsShare) {
    for (bool callbackMode : {false, true}) {
        // makePipeLineImpl gives access to poolSize, which the PlFw returned by makePipeline does
        // not expose here.
        auto pl = test::makePipeLineImpl(std::make_unique<ScriptedCamera>(fastScript()));
        for (int i = 0; i < 3; ++i) {
            std::shared_ptr<EvtThread> s = std::make_shared<PassStage>(8);
            unsigned short id = 0;
            ASSERT_EQ(pl->addPlProc(s, 0, id), Success);
        }
        ASSERT_EQ(pl->wakeupPl(0, callbackMode, [](unsigned short, Result) {}), Success);
        EXPECT_EQ(pl->poolSize(), callbackMode ? 29u : 33u);
        ASSERT_EQ(pl->shutdownPl(), Success);
        EXPECT_EQ(pl->poolSize(), 0u);
    }
}

// Misuse is checked in order: not awake gives InvalidState; a null out-parameter gives
// NullPointer; nothing waiting with no wait gives NotAvailable; a null pointer, or a pointer to a
// null frame, given to releaseBuf gives NullPointer.
TEST(PipelineController, GetEventAndReleaseBufRules) {
    Rig rig;
    unsigned short proc = 0;
    FrameData* frame = nullptr;
    EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), InvalidState);  // not awake
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    EXPECT_EQ(rig.pl->getEvent(proc, nullptr, false), NullPointer);
    EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), NotAvailable);  // nothing yet
    EXPECT_EQ(rig.pl->releaseBuf(nullptr), NullPointer);
    EXPECT_EQ(rig.pl->releaseBuf(&frame), NullPointer);

    // A frame from another pipeline is refused as unknown. It is then handed back to its own
    // pipeline.
    Rig other;
    ASSERT_EQ(other.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(other.pl->startCapture(), Success);
    FrameData* foreign = nullptr;
    ASSERT_EQ(other.pl->getEvent(proc, &foreign, true), Success);
    // The copy is what gets refused, so foreign keeps its value for the real release.
    FrameData* copy = foreign;
    {
        test::LogCapture log;
        EXPECT_EQ(rig.pl->releaseBuf(&copy), NullPointer);
        EXPECT_NE(log.text().find("Unknown frame buffer\n"), std::string::npos);
    }
    EXPECT_EQ(other.pl->releaseBuf(&foreign), Success);
}

TEST(PipelineController, ShutdownReleasesABlockedGetEvent) {
    Rig rig;
    rig.add(std::make_shared<PassStage>());
    // A reader that comes only after the shutdown is refused (InvalidState)
    // instead of blocking; on a busy machine that can happen, so the round
    // is repeated until the reader was first.
    Result r = InvalidState;
    unsigned short proc = 99;
    // Each round wakes again, because the shutdown in the previous round put the pipeline to
    // sleep; at most 20 rounds are tried.
    for (int round = 0; round < 20 && r == InvalidState; ++round) {
        ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
        std::thread reader([&] {
            FrameData* frame = nullptr;
            r = rig.pl->getEvent(proc, &frame, true);
        });
        std::this_thread::sleep_for(30ms);
        ASSERT_EQ(rig.pl->shutdownPl(), Success);
        reader.join();
    }
    // A getEvent blocked at shutdown returns Canceled with proc 0.
    EXPECT_EQ(r, Canceled);
    EXPECT_EQ(proc, 0);
}

// The two stages get ids 1 and 2, so 0 and 3 are out of range once the pipeline is awake. Only
// stage b sees the events, and both calls reach it.
TEST(PipelineController, NotifyEventReachesOneStageAndReturnsItsAnswer) {
    Rig rig;
    auto first = std::make_shared<CountingStage>();
    auto second = std::make_shared<CountingStage>();
    CountingStage* a = first.get();
    CountingStage* b = second.get();
    rig.add(first);
    const unsigned short idB = rig.add(second);
    EXPECT_EQ(rig.pl->notifyEvent(idB, 3, nullptr), InvalidState);  // not awake
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    EXPECT_EQ(rig.pl->notifyEvent(0, 3, nullptr), InvalidArgument);
    EXPECT_EQ(rig.pl->notifyEvent(3, 3, nullptr), InvalidArgument);
    int payload = 0;
    EXPECT_EQ(rig.pl->notifyEvent(idB, 7, &payload), Success);
    // The stage itself answers InvalidArgument for a null payload, and notifyEvent passes that
    // result back to the caller.
    EXPECT_EQ(rig.pl->notifyEvent(idB, 7, nullptr), InvalidArgument);  // the stage's own answer
    EXPECT_EQ(b->users.load(), 2);
    EXPECT_EQ(b->lastCode.load(), 7);
    EXPECT_EQ(a->users.load(), 0);
}

// A stage whose image step returns OutOfRange produces an error event tagged with its id, yet the
// frame still reaches the application. Up to 20 events are read to see both.
TEST(PipelineController, StageErrorsBecomeEventsInQueueMode) {
    Rig rig;
    auto stage = std::make_shared<CountingStage>();
    stage->imageResult = OutOfRange;
    const unsigned short id = rig.add(stage);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    bool sawError = false, sawFrame = false;
    for (int i = 0; i < 20 && !(sawError && sawFrame); ++i) {
        unsigned short proc = 99;
        FrameData* frame = nullptr;
        const Result r = rig.pl->getEvent(proc, &frame, true);
        if (r == Success) {
            sawFrame = true;  // a failed frame still reaches the application
            rig.pl->releaseBuf(&frame);
        } else {
            EXPECT_EQ(r, OutOfRange);
            EXPECT_EQ(proc, id);
            sawError = true;
        }
    }
    EXPECT_TRUE(sawError);
    EXPECT_TRUE(sawFrame);
}

// In callback mode, errors reach the callback as (stage id, result). Waiting for 40 images, more
// than the pool holds, shows that frames go back to the pool without the application's help.
TEST(PipelineController, CallbackModeReportsOnStageThreadsAndRecyclesFrames) {
    Rig rig;
    auto stage = std::make_shared<CountingStage>();
    stage->imageResult = Failed;
    CountingStage* s = stage.get();
    const unsigned short id = rig.add(stage);
    std::mutex mtx;
    std::vector<std::pair<unsigned short, Result>> reports;
    ASSERT_EQ(rig.pl->wakeupPl(0, true,
                               [&](unsigned short proc, Result r) {
                                   std::lock_guard lock(mtx);
                                   reports.emplace_back(proc, r);
                               }),
              Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    while (s->images.load() < 40) std::this_thread::sleep_for(1ms);  // more than the pool holds
    unsigned short proc = 0;
    FrameData* frame = nullptr;
    // In callback mode, getEvent is refused with InvalidState.
    EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), InvalidState);
    EXPECT_EQ(rig.pl->releaseBuf(&frame), NullPointer);
    ASSERT_EQ(rig.pl->stopCapture(), Success);
    // Reports are read under the same mutex the callback uses, after capture has stopped.
    std::lock_guard lock(mtx);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].first, id);
    EXPECT_EQ(reports[0].second, Failed);
}

TEST(PipelineController, CameraStageAlone) {
    {
        Rig rig;  // queue mode: frames go straight to the application
        ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
        ASSERT_EQ(rig.pl->startCapture(), Success);
        expectInOrder(rig, 10);
    }
    Rig rig;  // callback mode: frames go back to the pool
    ASSERT_EQ(rig.pl->wakeupPl(0, true, [](unsigned short, Result) {}), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    while (rig.device->delivered.load() < 20) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(rig.pl->stopCapture(), Success);
}

TEST(PipelineController, BroadcastFailuresFailTheOperation) {
    Rig rig;
    auto stage = std::make_shared<CountingStage>();
    CountingStage* s = stage.get();
    rig.add(std::make_shared<PassStage>());
    rig.add(stage);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    // At wake-up, the property record is pushed once to each stage, on the calling thread.
    EXPECT_EQ(s->props.load(), 1);  // the property record, pushed at wake-up...
    EXPECT_EQ(s->propThread.load(), std::this_thread::get_id());  // ...on this thread
    s->propResult = Unsupported;
    test::LogCapture log;
    EXPECT_EQ(rig.pl->startCapture(), Unsupported);
    // In the resultName table, 11 is Unsupported: the log line carries the stage's numeric result.
    EXPECT_NE(log.text().find("Failed to notify property : 11\n"), std::string::npos);
    // The failed broadcast stops startCapture before the camera is started.
    EXPECT_EQ(rig.device->starts.load(), 0u);
}

TEST(PipelineController, StopAndStartCyclesKeepCounting) {
    Rig rig;
    auto stage = std::make_shared<CountingStage>();
    CountingStage* s = stage.get();
    // The stage reserves 16 bytes in every frame, reached below as getUserBuf(1) after its id.
    rig.add(stage, 16);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    std::vector<std::uint32_t> all;
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(rig.pl->startCapture(), Success);
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        ASSERT_EQ(rig.pl->getEvent(proc, &frame, true), Success);
        EXPECT_NE(frame->getUserBuf(1), nullptr);  // the stage's reserved bytes
        all.push_back(frame->img[Depth].info.number);
        rig.pl->releaseBuf(&frame);
        ASSERT_EQ(rig.pl->stopCapture(), Success);
        // A stop clears the events still waiting, so nothing is left to read afterwards.
        EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), NotAvailable);  // drained
    }
    // Frame numbers keep rising across the stop and start cycles instead of starting over.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Each of the three starts resets the stage once and starts the camera once; the camera is
    // closed only at shutdown.
    EXPECT_EQ(s->resets.load(), 3);
    EXPECT_EQ(rig.device->starts.load(), 3u);
    EXPECT_EQ(rig.device->stops.load(), 3u);
    ASSERT_EQ(rig.pl->shutdownPl(), Success);
    EXPECT_EQ(rig.device->closes.load(), 1u);
}

TEST(PipelineController, FramesHeldAcrossAStopComeBackQuietly) {
    Rig rig;
    rig.add(std::make_shared<PassStage>());
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    unsigned short proc = 0;
    FrameData* held = nullptr;
    ASSERT_EQ(rig.pl->getEvent(proc, &held, true), Success);
    // The stop takes back every frame, including the one the application holds, yet releasing it
    // afterwards still succeeds.
    ASSERT_EQ(rig.pl->stopCapture(), Success);  // takes every frame back
    EXPECT_EQ(rig.pl->releaseBuf(&held), Success);
    ASSERT_EQ(rig.pl->shutdownPl(), Success);
}

TEST(PipelineController, PendingErrorsSurviveAStopAndAreForgottenAtTheNextWake) {
    ScriptedCamera::Script script = fastScript();
    // The camera ends its data after 3 frames, and the pipeline then stops it, which the stop
    // counter shows.
    script.endAfter = 3;
    Rig rig(script);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(rig.pl->startCapture(), Success);
    while (rig.device->stops.load() < 1) std::this_thread::sleep_for(1ms);  // end of data reached
    ASSERT_EQ(rig.pl->stopCapture(), Success);
    unsigned short proc = 99;
    FrameData* frame = nullptr;
    // The end-of-data event is still waiting after stopCapture and comes with proc 0.
    EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), EndOfData);
    EXPECT_EQ(proc, 0);

    ASSERT_EQ(rig.pl->startCapture(), Success);  // ends at once: no more data
    while (rig.device->stops.load() < 2) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(rig.pl->shutdownPl(), Success);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
    // Shutting down and waking again discards that pending error, so nothing is waiting.
    EXPECT_EQ(rig.pl->getEvent(proc, &frame, false), NotAvailable);
}

TEST(PipelineController, FailedConstructionLeavesAnInertPipeline) {
    // The capture only swallows the construction error line.
    test::LogCapture quiet;
    Result r = Success;
    // Camera type 5 is rejected with OutOfRange. Every later call on this pipeline then answers
    // InvalidState.
    PlFw pl(static_cast<CameraType>(5), nullptr, r);
    EXPECT_EQ(r, OutOfRange);
    std::shared_ptr<EvtThread> stage = std::make_shared<PassStage>();
    unsigned short id = 0;
    std::vector<ConnDevice> list;
    FrameData* frame = nullptr;
    EXPECT_EQ(pl.addPlProc(stage, 0, id), InvalidState);
    EXPECT_EQ(pl.wakeupPl(0, false, nullptr), InvalidState);
    EXPECT_EQ(pl.startCapture(), InvalidState);
    EXPECT_EQ(pl.getCamDeviceList(list), InvalidState);
    EXPECT_EQ(pl.getEvent(id, &frame, false), InvalidState);
    EXPECT_EQ(pl.notifyEvent(1, 0, nullptr), InvalidState);
    EXPECT_EQ(pl.shutdownPl(), InvalidState);
}

TEST(PipelineController, FailedWakeLeavesTheDeviceClosedForTheNextTry) {
    Rig rig;
    struct Refusing : PassStage {
        Result exeBefore() override { return Unsupported; }
    };
    rig.add(std::make_shared<Refusing>());
    test::LogCapture log;
    // The refusing stage makes the wake fail with its own result, and the device is closed again,
    // so the next wake opens it once more.
    EXPECT_EQ(rig.pl->wakeupPl(0, false, nullptr), Unsupported);
    EXPECT_NE(log.text().find("Failed to wakeup\n"), std::string::npos);
    EXPECT_EQ(rig.device->closes.load(), 1u);
    EXPECT_EQ(rig.pl->wakeupPl(0, false, nullptr), Unsupported);  // the device opens again
    EXPECT_EQ(rig.device->opens.load(), 2u);
}

}  // namespace
}  // namespace qor
