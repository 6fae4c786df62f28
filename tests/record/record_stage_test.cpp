// The record stage in a pipeline: a failing frame ends the recording, and
// the application hears of it through the stage's error event.
#include "log_capture.h"
#include "rec_test_util.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Shortens the RAW G1 plane of frame `victim` (to make the recorder fail)
// or, as `restore`, gives every plane its full size back.
class PlaneStage : public EvtThread {
public:
    PlaneStage(std::uint32_t victim, bool restore) : victim(victim), restore(restore) {}
    // Eight frames may wait in this stage's queue.
    std::uint8_t getMaxQueuingFrames() override { return 8; }

protected:
    bool enableFrameDrop() override { return false; }
    Result recvImage(FrameData& frame) override {
        if (restore) {
            // Growing RawG1 back to Depth's length works because all six planes share one size in
            // this test. The added samples are zero.
            frame.img[RawG1].data.resize(frame.img[Depth].data.size());
        } else if (frame.img[Depth].info.number == victim) {
            frame.img[RawG1].data.resize(3);
        }
        return Success;
    }

private:
    std::uint32_t victim;
    bool restore;
};

TEST(RecordStage, AFailingFrameEndsTheRecording) {
    test::TempDir tmp;
    test::FakeFreeSpace space;
    test::CameraScript script;
    script.formats = test::sixPlaneFormats(32, 8);
    script.interval = std::chrono::milliseconds(3);
    auto pl = test::makePipeline(std::make_unique<test::ScriptedCamera>(script));
    const std::uint32_t victim = 12;
    // The order is shortener, recorder, restorer. Only the recorder sees the short plane, and
    // frames leave the pipeline with full-size planes again.
    std::vector<std::shared_ptr<EvtThread>> stages = {std::make_shared<PlaneStage>(victim, false),
                                                      std::make_shared<RecordThread>(),
                                                      std::make_shared<PlaneStage>(victim, true)};
    auto* recorder = static_cast<RecordThread*>(stages[1].get());
    unsigned short ids[3] = {};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pl->addPlProc(stages[i], 0, ids[i]), Success);
    }
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    RecordStart start{tmp.path(), 1000, 100};
    // The start event is sent before capture begins, while the stage is already added and woken.
    ASSERT_EQ(pl->notifyEvent(ids[1], RecordThread::kStartEvent, &start), Success);
    // The capture is created before startCapture so it also collects messages logged while frames
    // are being recorded.
    test::LogCapture log;
    ASSERT_EQ(pl->startCapture(), Success);

    std::uint32_t lastNumber = 0;
    bool failed = false;
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    // The loop ends after 20 seconds or once frames well past the victim have come out. That gives
    // the recorder's error event time to arrive.
    while (Clock::now() < giveUp && lastNumber < victim + 10) {
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        const Result r = pl->getEvent(proc, &frame, false);
        if (r == Success) {
            lastNumber = frame->img[Depth].info.number;
            pl->releaseBuf(&frame);
        } else if (r == Empty && proc == ids[1]) {
            failed = true;
        } else {
            // Apart from frames and the recorder's event, the only expected answer is
            // NotAvailable, meaning nothing is waiting yet.
            ASSERT_EQ(r, NotAvailable) << "event " << r << " of stage " << proc;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_EQ(pl->stopCapture(), Success);
    ASSERT_EQ(pl->shutdownPl(), Success);
    EXPECT_TRUE(failed) << "the record stage reported the short plane";
    EXPECT_NE(log.text().find("Image[2] buffer is empty\n"), std::string::npos);

    // Frames 0 .. victim-1 (those that reached the stage) and the Depth and
    // IR planes of the victim; nothing after it.
    const std::uint64_t s = 6 * (2 * 32 * 8 + 64);
    const fs::path file = recorder->recordDirectory() / "RecImage_00000000.raw";
    const std::uint64_t bytes = fs::file_size(file);
    // The remainder is 1152 bytes, which is the Depth and IR records of the victim, written before
    // slot 2 was refused.
    EXPECT_EQ(bytes % s, 2 * s / 6) << "ends in a partial record";
    // Frames before the victim may have been dropped before reaching the recorder, so there are at
    // most victim whole records.
    EXPECT_LE(bytes / s, victim);
    std::uint32_t played = 0;
    test::playAll(recorder->recordDirectory(), [&](const FrameData& f) {
        EXPECT_LT(f.img[Depth].info.number, victim);
        ++played;
    });
    // Playback yields exactly the whole records and skips the partial one at the end.
    EXPECT_EQ(played, bytes / s);
}

}  // namespace
}  // namespace qor
