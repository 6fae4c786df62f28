// Stage base: handshakes, broadcasts, user events, the frame-drop rule, and
// what happens to a worker that answers too late or is left behind.
#include "log_capture.h"
#include "pipeline/frame_buffer.h"
#include "scripted_camera.h"

#include <sorrel/evt_thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;

// Holds the threads that pass it while closed; open by default.
class Gate {
public:
    void close() {
        std::lock_guard lock(mtx);
        closed = true;
    }
    // Opens the gate. Notifies under the lock: a passer may destroy the
    // gate's owner as soon as it gets through.
    void open() {
        std::lock_guard lock(mtx);
        closed = false;
        cond.notify_all();
    }
    // Waits (at most 10 s) while closed.
    void pass() {
        std::unique_lock lock(mtx);
        entered = true;
        cond.notify_all();
        cond.wait_for(lock, 10s, [this] { return !closed; });
    }
    // Waits (at most 10 s) until a thread has come to the gate.
    bool waitEntered() {
        std::unique_lock lock(mtx);
        return cond.wait_for(lock, 10s, [this] { return entered; });
    }

private:
    std::mutex mtx;
    std::condition_variable cond;
    bool closed = false;
    bool entered = false;
};

// A stage that records what reaches its hooks; gates can hold it inside
// exeBefore, recvImage or recvUserEvent.
class ProbeStage : public EvtThread {
public:

    std::uint8_t getMaxQueuingFrames() override { return maxQueue; }

    std::uint8_t maxQueue = 3;
    Result beforeResult = Success;
    Result afterResult = Success;
    Result propResult = Success;
    Result imageResult = Success;
    Result userResult = Success;
    // Gates that keep exeBefore, recvImage or recvUserEvent waiting (at
    // most 10 s) until the test opens them.
    Gate beforeGate, imageGate, userGate;
    std::atomic<int> befores{0}, afters{0}, props{0}, formats{0}, images{0}, resets{0}, users{0};
    std::atomic<bool> interrupted{false};  // a late wake answer made wakeup end the loop
    std::atomic<bool>* userDone = nullptr;  // set when recvUserEvent returns
    unsigned char lastCode = 0;

protected:
    Result exeBefore() override {
        beforeGate.pass();
        ++befores;
        return beforeResult;
    }
    Result exeAfter() override {
        ++afters;
        return afterResult;
    }
    Result recvChgProp(const CameraProperty&) override {
        ++props;
        return propResult;
    }
    Result recvChgFmt(const ImageFormats&) override {
        ++formats;
        return Success;
    }
    Result recvImage(FrameData&) override {
        ++images;
        imageGate.pass();
        return imageResult;
    }
    void recvReset() override { ++resets; }
    Result recvUserEvent(unsigned char code, void*) override {
        userGate.pass();
        lastCode = code;
        ++users;
        if (userDone != nullptr) {
            *userDone = true;
        }
        return userResult;
    }
    void interruptLoop() override {
        interrupted = true;
        EvtThread::interruptLoop();
    }
};

// One stage wired to queues the test holds, with a pool of frames. The test
// wakes the stage by hand, so it shuts it down too.
class StageTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(stage->shutdown(), Success); }

    void wire(bool last = false, std::uint8_t nextMaxQueuing = 8) {
        PipeLinePrm prm;
        prm.procId = 3;
        prm.inQue = in;
        prm.userQue = acks;
        prm.nextQue = next;
        prm.nextMaxQueuing = nextMaxQueuing;
        prm.isLast = last;
        prm.callback = [this](unsigned short id, Result r) {
            std::lock_guard lock(reportMtx);
            reports.push_back({id, r});
        };
        stage->setPipelinePrm(prm);
        pool.create(32);
        ASSERT_EQ(pool.resize(test::vgaDepthIrFormats(4, 4), true), Success);
    }
    FrameData* frame(std::uint32_t number) {
        FrameData* f = nullptr;
        EXPECT_EQ(pool.getUnusedBuf(&f), Success);
        for (auto& p : f->img) p.info.number = number;
        return f;
    }
    void sendFrame(std::uint32_t number) { in->send(MsgData{makeEvent(Image), frame(number), Success}); }
    void sendProp() { in->send(MsgData{makeEvent(PropChange), &prop, Success}); }
    MsgData ack() {
        MsgData m;
        EXPECT_EQ(acks->recv(m, 5000), Success);
        return m;
    }
    // The frames that reached the next queue, in order.
    std::vector<FrameData*> passed() {
        std::vector<FrameData*> out;
        MsgData m;
        while (next->poll(m) == Success) {
            if (eventKind(m.event) == Image) out.push_back(static_cast<FrameData*>(m.payload));
        }
        return out;
    }
    // Waits until the stage has handled everything sent so far: a user
    // event queued behind it is answered only then. It is sent once the
    // input is empty, so that it cannot count in the stage's drop rule.
    void settle() {
        for (int i = 0; i < 10000 && in->getQueNum() > 0; ++i) std::this_thread::sleep_for(1ms);
        in->send(MsgData{makeEvent(UserEvent, 0xEE), nullptr, Success});
        MsgData m;
        ASSERT_EQ(acks->recv(m, 10000), Success);
        ASSERT_EQ(m.event, makeEvent(UserEvent, 0xEE));
    }

    std::shared_ptr<MsgQue> in = std::make_shared<MsgQue>();
    std::shared_ptr<MsgQue> acks = std::make_shared<MsgQue>();
    std::shared_ptr<MsgQue> next = std::make_shared<MsgQue>();
    FrameBuffer pool;
    CameraProperty prop;
    std::mutex reportMtx;
    std::vector<std::pair<unsigned short, Result>> reports;
    std::unique_ptr<ProbeStage> stage = std::make_unique<ProbeStage>();
};

TEST_F(StageTest, WakeAndShutdownHandshakes) {
    wire();
    EXPECT_EQ(stage->shutdown(), Success);  // sleeping: nothing to do
    ASSERT_EQ(stage->wakeup(), Success);
    EXPECT_EQ(stage->wakeup(), Success);  // running: nothing to do
    EXPECT_EQ(stage->befores.load(), 1);
    EXPECT_EQ(stage->shutdown(), Success);
    EXPECT_EQ(stage->afters.load(), 1);
    ASSERT_EQ(stage->wakeup(), Success);  // a stage can be woken again
    EXPECT_EQ(stage->befores.load(), 2);
    EXPECT_EQ(stage->shutdown(), Success);
}

TEST_F(StageTest, FailedHooksFailTheHandshakes) {
    wire();
    stage->beforeResult = Unsupported;
    {
        test::LogCapture log;
        EXPECT_EQ(stage->wakeup(), Unsupported);
        EXPECT_NE(log.text().find("[ERR][wakeup:"), std::string::npos);
    }
    stage->beforeResult = Success;
    ASSERT_EQ(stage->wakeup(), Success);
    stage->afterResult = Failed;
    {
        test::LogCapture log;
        EXPECT_EQ(stage->shutdown(), Failed);
        EXPECT_NE(log.text().find("Failed to shutdown : 12\n"), std::string::npos);
    }
    stage->afterResult = Success;
    ASSERT_EQ(stage->wakeup(), Success);  // the stage recovers from both
    EXPECT_EQ(stage->shutdown(), Success);
}

TEST_F(StageTest, BroadcastsAreAppliedForwardedAndAcknowledgedByTheLastStage) {
    wire(/*last=*/true);
    ASSERT_EQ(stage->wakeup(), Success);
    stage->propResult = OutOfRange;
    ImageFormats formats = test::vgaDepthIrFormats();
    sendProp();
    in->send(MsgData{makeEvent(FormatChange), &formats, Success});
    in->send(MsgData{makeEvent(Reset), nullptr, Success});
    EXPECT_EQ(ack().result, OutOfRange);  // the hook's failure rides back
    const MsgData fmt = ack();
    EXPECT_EQ(fmt.event, makeEvent(FormatChange));
    EXPECT_EQ(fmt.result, Success);
    EXPECT_EQ(ack().event, makeEvent(Reset));
    EXPECT_EQ(next->getQueNum(), 0u);  // the last stage answers, it does not forward
    EXPECT_EQ(stage->props.load(), 1);
    EXPECT_EQ(stage->formats.load(), 1);
    EXPECT_EQ(stage->resets.load(), 1);
}

TEST_F(StageTest, FramesPassOnlyBetweenAPropertyBroadcastAndAReset) {
    wire();
    ASSERT_EQ(stage->wakeup(), Success);
    sendFrame(1);  // before any property: dropped unseen
    sendProp();
    sendFrame(2);
    in->send(MsgData{makeEvent(Reset), nullptr, Success});
    sendFrame(3);  // after the reset: dropped again
    settle();
    MsgData m;
    std::vector<std::uint32_t> numbers;
    while (next->poll(m) == Success) {
        if (eventKind(m.event) == Image) numbers.push_back(static_cast<FrameData*>(m.payload)->img[Depth].info.number);
    }
    EXPECT_EQ(numbers, std::vector<std::uint32_t>{2});
    EXPECT_EQ(stage->images.load(), 1);
    EXPECT_EQ(pool.usedCount(), 1u);  // frames 1 and 3 went back to the pool
}

TEST_F(StageTest, UserEventsAreAnsweredAndNeverForwarded) {
    wire();
    ASSERT_EQ(stage->wakeup(), Success);
    stage->userResult = InvalidArgument;
    int payload = 0;
    in->send(MsgData{makeEvent(UserEvent, 7), &payload, Success});
    const MsgData answer = ack();
    EXPECT_EQ(answer.event, makeEvent(UserEvent, 7));
    EXPECT_EQ(answer.payload, &payload);
    EXPECT_EQ(answer.result, InvalidArgument);
    EXPECT_EQ(stage->lastCode, 7);
    EXPECT_EQ(next->getQueNum(), 0u);
}

TEST_F(StageTest, UnknownKindsAreLoggedAndSkipped) {
    wire();
    ASSERT_EQ(stage->wakeup(), Success);
    test::LogCapture log;
    in->send(MsgData{0x2A, nullptr, Success});
    in->send(MsgData{makeEvent(UserEvent, 1), nullptr, Success});
    ack();  // the loop went on
    EXPECT_NE(log.text().find("[proc:3] Unknown Event : 42\n"), std::string::npos);
}

TEST_F(StageTest, AFailedFrameIsReportedOnceAndStillPassesOn) {
    wire();
    ASSERT_EQ(stage->wakeup(), Success);
    stage->imageResult = Failed;
    sendProp();
    sendFrame(1);
    settle();
    EXPECT_EQ(passed().size(), 1u);
    std::lock_guard lock(reportMtx);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 3);
    EXPECT_EQ(reports[0].second, Failed);
}

// A stage that falls behind drops frames until its input is down to the low
// limit (a third of its maximum, at least 3), and marks the first frame it
// passes after the drops.
struct DropCase {
    std::uint8_t maxQueue;
    std::uint32_t backlog;      // frames queued behind the held one
    std::uint32_t firstPassed;  // number of the first frame processed again
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << "max" << int(c.maxQueue) << "_backlog" << c.backlog;
}

class DropRuleTest : public StageTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropRuleTest, DropsDownToTheLowLimitAndMarksTheNextFrame) {
    const DropCase c = GetParam();
    stage->maxQueue = c.maxQueue;
    wire();
    ASSERT_EQ(stage->wakeup(), Success);
    sendProp();
    stage->imageGate.close();
    sendFrame(1);
    ASSERT_TRUE(stage->imageGate.waitEntered());
    for (std::uint32_t n = 2; n <= c.backlog + 1; ++n) sendFrame(n);
    stage->imageGate.open();
    settle();

    std::vector<std::uint32_t> numbers;
    std::vector<bool> marked;
    for (FrameData* f : passed()) {
        numbers.push_back(f->img[Depth].info.number);
        bool all = (f->pcd.info.frm_err & kFrmErrLost) != 0;
        for (const auto& p : f->img) all = all && (p.info.frm_err & kFrmErrLost) != 0;
        marked.push_back(all);
    }
    std::vector<std::uint32_t> expectNumbers{1};
    std::vector<bool> expectMarked{false};
    for (std::uint32_t n = c.firstPassed; n <= c.backlog + 1; ++n) {
        expectNumbers.push_back(n);
        expectMarked.push_back(n == c.firstPassed && c.firstPassed > 2);
    }
    EXPECT_EQ(numbers, expectNumbers);
    EXPECT_EQ(marked, expectMarked);
}

INSTANTIATE_TEST_SUITE_P(Limits, DropRuleTest,
                         ::testing::Values(DropCase{8, 12, 10},   // low limit 3
                                           DropCase{12, 14, 11},  // low limit 4
                                           DropCase{0, 5, 3},     // 0 means 3; low limit 3
                                           DropCase{8, 6, 2}),    // never over the maximum: no drop
                         [](const auto& info) {
                             return "max" + std::to_string(info.param.maxQueue) + "_backlog" +
                                    std::to_string(info.param.backlog);
                         });

TEST_F(StageTest, ASlowSuccessorMakesTheStageDropUntilItCatchesUp) {
    wire(false, /*nextMaxQueuing=*/3);
    ASSERT_EQ(stage->wakeup(), Success);
    sendProp();
    for (std::uint32_t n = 1; n <= 6; ++n) {
        sendFrame(n);
        settle();
    }
    // The forwarded broadcast and three frames fill the successor past its
    // maximum of 3; the rest drop.
    std::vector<FrameData*> first = passed();
    ASSERT_EQ(first.size(), 3u);
    // Frame 4 was processed and then dropped on the way out; in the dropping
    // state 5 and 6 were dropped before processing.
    EXPECT_EQ(stage->images.load(), 4);
    sendFrame(7);
    settle();
    std::vector<FrameData*> after = passed();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->img[Depth].info.number, 7u);
    EXPECT_NE(after[0]->img[Ir].info.frm_err & kFrmErrLost, 0);
}

// A stage woken by hand must be shut down by whoever woke it (in a pipeline
// the pipeline does it; see stage_lifetime_test). Destroyed while its worker
// runs, the base still stops the worker, and says that it should not have
// come to this.
TEST(StageLifetime, AStageWokenByHandAndNeverShutDownIsReported) {
    auto in = std::make_shared<MsgQue>();
    auto stage = std::make_unique<EvtThread>();  // no derived part to lose
    PipeLinePrm prm;
    prm.procId = 1;
    prm.inQue = in;
    stage->setPipelinePrm(prm);
    ASSERT_EQ(stage->wakeup(), Success);
    test::LogCapture log;
    stage.reset();
    EXPECT_NE(log.text().find("Stage destroyed while its worker runs: shut it down first\n"), std::string::npos);
}

// A wake answer that comes after the time limit: wakeup reports the
// time-out, and the late worker is brought to its end, not left running.
TEST(StageLifetime, ALateWakeAnswerLeavesNoWorkerRunning) {
    auto in = std::make_shared<MsgQue>();
    auto acks = std::make_shared<MsgQue>();
    ProbeStage stage;
    PipeLinePrm prm;
    prm.procId = 1;
    prm.inQue = in;
    prm.userQue = acks;
    prm.isLast = true;
    stage.setPipelinePrm(prm);
    // exeBefore answers only once wakeup has given up waiting for it.
    stage.beforeGate.close();
    std::thread opener([&stage] {
        for (int i = 0; i < 10000 && !stage.interrupted.load(); ++i) std::this_thread::sleep_for(1ms);
        stage.beforeGate.open();
    });
    {
        test::LogCapture log;
        EXPECT_EQ(stage.wakeup(), Timeout);
        EXPECT_NE(log.text().find("Failed to Recv : 8\n"), std::string::npos);
    }
    opener.join();
    EXPECT_EQ(stage.befores.load(), 1);
    EXPECT_EQ(stage.afters.load(), 1);  // the late worker ran its loop to the end
    ASSERT_EQ(stage.wakeup(), Success);  // and a fresh wake works normally
    in->send(MsgData{makeEvent(UserEvent, 4), nullptr, Success});
    MsgData answer;
    ASSERT_EQ(acks->recv(answer, 5000), Success);
    EXPECT_EQ(answer.event, makeEvent(UserEvent, 4));
    EXPECT_EQ(stage.shutdown(), Success);
}

}  // namespace
}  // namespace qor
