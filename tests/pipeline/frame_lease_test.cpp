// Frames that hand themselves back (PlFw::next, FrameLease, FrameRange) and
// waits with a deadline (getEvent with a duration).
#include "log_capture.h"
#include "pipeline/frame_buffer.h"
#include "pipeline/frame_lease.h"
#include "pipeline/pipeline.h"
#include "scripted_camera.h"
#include "stages.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::ScriptedCamera;

// Generous for a loaded two-core machine: what a wait may take beyond its
// deadline, and how long a test waits for something that comes at once.
constexpr auto kLate = 5s;
constexpr auto kPatience = 10s;

// A pipeline over the scripted camera whose controller the test can look
// into (frames lent out).
struct Rig {
    explicit Rig(ScriptedCamera::Script script) {
        auto impl = test::makePipeLineImpl(std::make_unique<ScriptedCamera>(script));
        controller = impl.get();
        pl = std::make_unique<PlFw>(std::move(impl));
    }
    static ScriptedCamera::Script script(std::uint32_t endAfter = 0) {
        ScriptedCamera::Script s;
        s.interval = 2ms;
        s.endAfter = endAfter;
        s.formats = test::vgaDepthIrFormats(16, 8);
        return s;
    }
    void start() {
        ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
        ASSERT_EQ(pl->startCapture(), Success);
    }
    // The next frame as a lease (fails the test otherwise).
    FrameLease take() {
        FrameLease frame;
        unsigned short proc = 99;
        EXPECT_EQ(pl->next(frame, proc, kPatience), Success);
        EXPECT_EQ(proc, 0);
        EXPECT_TRUE(frame);
        return frame;
    }
    PlFw::PipeLine* controller;
    std::unique_ptr<PlFw> pl;
};

// A pass-through stage that never drops and takes its time, so that frames
// are still inside it when the camera stage reports the end of the data.
class SlowStage : public EvtThread {
public:
    std::uint8_t getMaxQueuingFrames() override { return 60; }

protected:
    bool enableFrameDrop() override { return false; }
    Result recvImage(FrameData&) override {
        std::this_thread::sleep_for(3ms);
        return Success;
    }
};

TEST(FrameLease, HandsItsFrameBackExactlyOnceHoweverItEnds) {
    Rig rig(Rig::script(/*endAfter=*/4));
    rig.start();
    FrameLease a = rig.take(), b = rig.take(), c = rig.take(), d = rig.take();
    FrameLease none;
    unsigned short proc = 99;
    ASSERT_EQ(rig.pl->next(none, proc, kPatience), EndOfData);
    EXPECT_EQ(proc, 0);
    EXPECT_FALSE(none);
    // Besides the four leases, the camera stage soon holds a frame again: it
    // hands back the one that met the end of the data, takes another and
    // waits with it for a camera that sends nothing more (for a second).
    // Every step below is measured against the count once it does.
    const auto settled = Clock::now() + kPatience;
    while (rig.controller->framesLent() != 5 && Clock::now() < settled) {
        std::this_thread::sleep_for(1ms);
    }
    const std::size_t lent = rig.controller->framesLent();
    ASSERT_EQ(lent, 5u);

    FrameLease moved = std::move(a);  // moving hands nothing back
    EXPECT_FALSE(a);
    EXPECT_EQ(rig.controller->framesLent(), lent);
    a.reset();  // an empty lease has nothing to hand back
    EXPECT_EQ(rig.controller->framesLent(), lent);
    moved.reset();
    EXPECT_EQ(rig.controller->framesLent(), lent - 1);
    moved.reset();
    EXPECT_EQ(rig.controller->framesLent(), lent - 1);
    b = std::move(c);  // b's own frame goes back, c's stays with b
    EXPECT_FALSE(c);
    EXPECT_EQ(rig.controller->framesLent(), lent - 2);
    { FrameLease scoped = std::move(d); }
    EXPECT_EQ(rig.controller->framesLent(), lent - 3);
    b.reset();
    EXPECT_EQ(rig.controller->framesLent(), lent - 4);
}

// A lease ends one lending only: once its frame has come back by another way
// (handed back by hand) and has been lent out again, the lease's end leaves
// the new lending alone.
TEST(FrameLease, EndsOnlyItsOwnLending) {
    auto pool = std::make_shared<FrameBuffer>();
    pool->create(1);
    FrameData* frame = nullptr;
    ASSERT_EQ(pool->getUnusedBuf(&frame), Success);
    std::shared_ptr<FrameData> lease = makeLease(pool, frame);
    ASSERT_EQ(lease.get(), frame);
    FrameData* raw = frame;
    ASSERT_EQ(pool->releaseUsedBuf(&raw, false), Success);
    FrameData* again = nullptr;
    ASSERT_EQ(pool->getUnusedBuf(&again), Success);
    ASSERT_EQ(again, frame);  // the pool's only frame, lent to someone else now
    lease.reset();
    EXPECT_EQ(pool->usedCount(), 1u);
    EXPECT_EQ(makeLease(pool, nullptr), nullptr);  // nothing lent: nothing to lease
}

TEST(FrameLease, AFrameHeldAcrossAStopStaysTheHoldersAndThePoolGetsAnother) {
    Rig rig(Rig::script());
    rig.start();
    FrameLease held = rig.take();
    const std::vector<std::uint16_t> depth = held->img[Depth].data;
    const std::size_t poolSize = rig.controller->poolSize();

    ASSERT_EQ(rig.pl->stopCapture(), Success);  // takes every frame back
    EXPECT_EQ(rig.controller->poolSize(), poolSize);
    ASSERT_EQ(rig.pl->startCapture(), Success);  // sizes every frame again
    // The held frame is neither cleared, resized nor lent to anyone else.
    std::set<const FrameData*> seen;
    for (int i = 0; i < 40; ++i) {
        seen.insert(rig.take().get());
    }
    EXPECT_EQ(seen.count(held.get()), 0u);
    EXPECT_EQ(held->img[Depth].data, depth);
    held.reset();  // goes nowhere: the pool has its replacement
    EXPECT_EQ(rig.controller->poolSize(), poolSize);
}

TEST(FrameLease, OutlivesShutdownAndThePipelineWithoutUseAfterFree) {
    for (const bool destroyPipeline : {false, true}) {
        SCOPED_TRACE(destroyPipeline ? "pipeline destroyed" : "pipeline shut down");
        Rig rig(Rig::script());
        rig.start();
        FrameLease held = rig.take();
        const std::uint32_t number = held->img[Depth].info.number;
        if (destroyPipeline) {
            rig.pl.reset();
        } else {
            ASSERT_EQ(rig.pl->shutdownPl(), Success);  // empties the pool
        }
        // Still the frame it was (AddressSanitizer watches these reads).
        EXPECT_EQ(held->img[Depth].info.number, number);
        EXPECT_EQ(held->img[Depth].data.size(), 16u * 8u);
        held.reset();
    }
}

TEST(FrameLease, NextRefusesWhatGetEventRefuses) {
    Rig rig(Rig::script());
    FrameLease frame;
    unsigned short proc = 0;
    EXPECT_EQ(rig.pl->next(frame, proc, 0ms), InvalidState);  // not awake
    EXPECT_EQ(proc, kNoStage);
    ASSERT_EQ(rig.pl->wakeupPl(0, true, [](unsigned short, Result) {}), Success);
    EXPECT_EQ(rig.pl->next(frame, proc, 0ms), InvalidState);  // callback mode
    FrameData* raw = nullptr;
    EXPECT_EQ(rig.pl->getEvent(proc, &raw, 0ms), InvalidState);
    EXPECT_EQ(proc, kNoStage);
}

// The end of a recording is reported only after the frames still inside the
// stages: a range over the pipeline sees every frame.
TEST(FrameRange, ReadsEveryFrameUntilTheEndOfTheData) {
    constexpr std::uint32_t kFrames = 40;
    Rig rig(Rig::script(kFrames));
    unsigned short id = 0;
    std::shared_ptr<EvtThread> slow = std::make_shared<SlowStage>();
    ASSERT_EQ(rig.pl->addPlProc(slow, 0, id), Success);
    rig.start();
    std::vector<std::uint32_t> numbers;
    auto range = frames(*rig.pl, kPatience);
    for (FrameLease& frame : range) {
        numbers.push_back(frame->img[Depth].info.number);
    }
    EXPECT_EQ(range.result(), EndOfData);
    EXPECT_EQ(range.procId(), 0);
    ASSERT_EQ(numbers.size(), kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        EXPECT_EQ(numbers[i], i);
    }
}

TEST(FrameRange, EndsWithTheReasonWhenNothingComes) {
    Rig rig(Rig::script());
    auto asleep = frames(*rig.pl, 50ms);
    EXPECT_TRUE(asleep.begin() == asleep.end());
    EXPECT_EQ(asleep.result(), InvalidState);
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);  // awake, not capturing
    auto idle = frames(*rig.pl, 50ms);
    int count = 0;
    for (FrameLease& frame : idle) {
        count += frame ? 1 : 0;
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(idle.result(), Timeout);
    EXPECT_EQ(idle.procId(), kNoStage);
}

TEST(DeadlineWait, ReturnsTimeoutNoSoonerThanTheDeadlineAndWithoutALogLine) {
    Rig rig(Rig::script());
    ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);  // nothing will come
    for (const auto timeout : {0ms, 300ms}) {
        SCOPED_TRACE(timeout.count());
        test::LogCapture log;
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        auto begin = Clock::now();
        EXPECT_EQ(rig.pl->getEvent(proc, &frame, timeout), Timeout);
        auto took = Clock::now() - begin;
        EXPECT_EQ(proc, kNoStage);
        EXPECT_EQ(frame, nullptr);
        EXPECT_GE(took, timeout);
        EXPECT_LT(took, timeout + kLate);

        FrameLease lease;
        proc = 0;
        begin = Clock::now();
        EXPECT_EQ(rig.pl->next(lease, proc, timeout), Timeout);
        took = Clock::now() - begin;
        EXPECT_EQ(proc, kNoStage);
        EXPECT_GE(took, timeout);
        EXPECT_LT(took, timeout + kLate);
        EXPECT_EQ(log.text(), "");
    }
}

TEST(DeadlineWait, ReturnsAFrameAsSoonAsItComes) {
    Rig rig(Rig::script());
    rig.start();
    unsigned short proc = 99;
    FrameData* frame = nullptr;
    const auto begin = Clock::now();
    ASSERT_EQ(rig.pl->getEvent(proc, &frame, 60s), Success);
    EXPECT_LT(Clock::now() - begin, kPatience);  // not the deadline: the frame
    EXPECT_EQ(proc, 0);
    EXPECT_EQ(rig.pl->releaseBuf(&frame), Success);
}

TEST(DeadlineWait, AStagesTimeoutEventComesWithItsStage) {
    Rig rig(Rig::script());
    auto stage = std::make_shared<test::CountingStage>();
    stage->imageResult = Timeout;  // each frame it handles becomes a Timeout event of the stage
    std::shared_ptr<EvtThread> proc = stage;
    unsigned short id = 0;
    ASSERT_EQ(rig.pl->addPlProc(proc, 0, id), Success);
    rig.start();
    unsigned short from = kNoStage;
    Result r = Success;
    for (int i = 0; i < 100 && r == Success; ++i) {  // frames come too
        FrameData* frame = nullptr;
        r = rig.pl->getEvent(from, &frame, kPatience);
        if (r == Success) {
            EXPECT_EQ(rig.pl->releaseBuf(&frame), Success);
        }
    }
    EXPECT_EQ(r, Timeout);
    EXPECT_EQ(from, id);  // the stage's event, not the end of the wait
}

TEST(DeadlineWait, ShutdownEndsAWaitLongBeforeItsDeadline) {
    Rig rig(Rig::script());
    // A reader that comes only after the shutdown is refused (InvalidState)
    // at once; on a busy machine that can happen, so the round is repeated
    // until the reader was first.
    Result r = InvalidState;
    unsigned short proc = 99;
    Clock::duration took{};
    for (int round = 0; round < 20 && r == InvalidState; ++round) {
        ASSERT_EQ(rig.pl->wakeupPl(0, false, nullptr), Success);
        std::thread reader([&] {
            FrameLease frame;
            const auto begin = Clock::now();
            r = rig.pl->next(frame, proc, 60s);
            took = Clock::now() - begin;
        });
        std::this_thread::sleep_for(30ms);
        ASSERT_EQ(rig.pl->shutdownPl(), Success);
        reader.join();
    }
    EXPECT_EQ(r, Canceled);
    EXPECT_EQ(proc, 0);
    EXPECT_LT(took, 30s);
}

}  // namespace
}  // namespace qor
