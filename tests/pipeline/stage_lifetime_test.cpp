// A stage whose hooks use its own members, with nothing in its destructor:
// the pipeline ends its worker before the stage can be destroyed, whoever
// holds the stage last and however the shutdown went.
#include "log_capture.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCamera;

// What happened, in order, across threads.
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(mtx);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mtx);
        return entries;
    }

private:
    std::mutex mtx;
    std::vector<std::string> entries;
};

// Its hooks write to members of its own; its destructor only notes that it
// ran. `slowEnd` keeps exeAfter busy past the shutdown's time limit, so that
// the shutdown fails and leaves the worker behind.
class MemberStage : public EvtThread {
public:
    MemberStage(std::shared_ptr<Journal> j, std::chrono::milliseconds end) : journal(std::move(j)), slowEnd(end) {}
    ~MemberStage() override { journal->add("destroyed"); }
    std::uint8_t getMaxQueuingFrames() override { return 8; }

protected:
    Result recvImage(FrameData& frame) override {
        numbers.push_back(frame.img[Depth].info.number);
        if (numbers.size() > 64) {
            numbers.erase(numbers.begin());
        }
        return Success;
    }
    Result exeAfter() override {
        std::unique_lock lock(mtx);
        never.wait_for(lock, slowEnd);  // nobody notifies: a slow hook
        numbers.assign(1000, 7);        // members written after the wait
        journal->add("exeAfter done");
        return Success;
    }

private:
    std::shared_ptr<Journal> journal;
    std::chrono::milliseconds slowEnd;
    std::vector<std::uint32_t> numbers;
    std::mutex mtx;
    std::condition_variable never;
};

ScriptedCamera::Script fastFrames() {
    ScriptedCamera::Script s;
    s.interval = 1ms;
    s.formats = test::vgaDepthIrFormats(32, 24);
    return s;
}

// Starts a pipeline of two member stages and lets frames flow.
std::unique_ptr<PlFw> flowing(std::vector<std::shared_ptr<MemberStage>>& stages) {
    auto pl = test::makePipeline(std::make_unique<ScriptedCamera>(fastFrames()));
    for (auto& stage : stages) {
        std::shared_ptr<EvtThread> proc = stage;
        unsigned short id = 0;
        EXPECT_EQ(pl->addPlProc(proc, 0, id), Success);
    }
    EXPECT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    EXPECT_EQ(pl->startCapture(), Success);
    FrameLease frame;
    unsigned short proc = 0;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pl->next(frame, proc, 10s), Success);
    }
    return pl;
}

TEST(StageLifetime, AStageDestroyedWhileFramesFlowHasNoWorkerLeft) {
    for (const bool applicationKeepsStages : {false, true}) {
        SCOPED_TRACE(applicationKeepsStages ? "the application holds the stages last" : "the pipeline holds them last");
        auto journal = std::make_shared<Journal>();
        std::vector<std::shared_ptr<MemberStage>> stages{std::make_shared<MemberStage>(journal, 0ms),
                                                         std::make_shared<MemberStage>(journal, 0ms)};
        std::vector<std::weak_ptr<MemberStage>> watch(stages.begin(), stages.end());
        std::unique_ptr<PlFw> pl = flowing(stages);
        if (!applicationKeepsStages) {
            stages.clear();
        }
        pl.reset();  // while capturing, without a stop or a shutdown
        EXPECT_EQ(watch[0].expired(), !applicationKeepsStages);
        stages.clear();
        EXPECT_TRUE(watch[0].expired() && watch[1].expired());
        EXPECT_EQ(journal->all(),
                  (std::vector<std::string>{"exeAfter done", "exeAfter done", "destroyed", "destroyed"}));
    }
}

// The shutdown of the stage fails (its exeAfter outlasts the handshake's
// limit) and leaves its worker running; destroying the pipeline still waits
// for that worker before the stage, the last owner gone, is destroyed.
TEST(StageLifetime, AWorkerLeftBehindByAFailedShutdownEndsBeforeTheStageIsDestroyed) {
    auto journal = std::make_shared<Journal>();
    std::vector<std::shared_ptr<MemberStage>> stages{std::make_shared<MemberStage>(journal, 1500ms)};
    std::unique_ptr<PlFw> pl = flowing(stages);
    stages.clear();
    {
        test::LogCapture log;
        pl.reset();
        const std::string text = log.text();
        EXPECT_NE(text.find("Failed to receive shutdown event : 8\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Stage destroyed while its worker runs"), std::string::npos) << text;
    }
    EXPECT_EQ(journal->all(), (std::vector<std::string>{"exeAfter done", "destroyed"}));
}

}  // namespace
}  // namespace qor
