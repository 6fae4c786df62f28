// The pipeline controller end to end over the scripted camera.
#include "log_capture.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

namespace qor {
namespace {

using test::ScriptedCamera;

class PassStage : public EvtThread {
public:
    explicit PassStage(std::uint8_t maxQueue = 8) : maxQueue(maxQueue) {}
    ~PassStage() override { stopWorker(); }
    std::uint8_t getMaxQueuingFrames() override { return maxQueue; }

private:
    std::uint8_t maxQueue;
};

TEST(PipelineController, FramesFlowInOrderThroughStages) {
    ScriptedCamera::Script script;
    script.interval = std::chrono::milliseconds(2);
    auto pl = test::makePipeline(std::make_unique<ScriptedCamera>(script));
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<EvtThread> stage = std::make_shared<PassStage>();
        unsigned short id = 0;
        ASSERT_EQ(pl->addPlProc(stage, 0, id), Success);
        EXPECT_EQ(id, i + 1);
        EXPECT_EQ(stage, nullptr);
    }
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(pl->startCapture(), Success);
    std::uint32_t expected = 0;
    for (int i = 0; i < 30; ++i) {
        unsigned short proc = 99;
        FrameData* frame = nullptr;
        ASSERT_EQ(pl->getEvent(proc, &frame, true), Success);
        EXPECT_EQ(proc, 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->img[Depth].info.number, expected);
        EXPECT_EQ(frame->img[Depth].data.size(), 640u * 480u);
        expected = frame->img[Depth].info.number + 1;
        ASSERT_EQ(pl->releaseBuf(&frame), Success);
        EXPECT_EQ(frame, nullptr);
    }
    ASSERT_EQ(pl->stopCapture(), Success);
    ASSERT_EQ(pl->shutdownPl(), Success);
}

}  // namespace
}  // namespace qor
