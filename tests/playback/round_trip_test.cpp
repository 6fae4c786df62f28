// Record through a pipeline, play back through another: every sample and
// every FrameInfo field must come back, across several image files and a
// short last file. Also the playback controls through the controller.
#include "log_capture.h"
#include "rec_test_util.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace qor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Gives every frame distinctive info fields and keeps a copy of it.
class TapStage : public EvtThread {
public:
    // Returns 8 as the number of frames this stage may have queued.
    std::uint8_t getMaxQueuingFrames() override { return 8; }
    // A copy of each frame as tapped, keyed by its depth frame number; filled on the stage's
    // thread and read only after the pipeline has shut down.
    std::map<std::uint32_t, Frame> seen;

protected:
    Result recvImage(FrameData& frame) override {
        const std::uint32_t n = frame.img[Depth].info.number;
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            FrameInfo& info = frame.img[k].info;
            // Keeps only the lost bit from the incoming frm_err and fills the higher bits with n *
            // 6 + k shifted left by one; for n = 3 and k = 2 that is 40, so bit 0 stays free for a
            // drop mark.
            info.frm_err = static_cast<std::uint16_t>((info.frm_err & kFrmErrLost) | ((n * 6 + k) << 1));
            // Wraps at 256, which still gives each slot of a frame a different value.
            info.conv_stat = static_cast<std::uint8_t>(n + k);
            if (n % 2 == 1) {
                // Odd frames get a negative tv_nsec so that a signed value is checked across the
                // round trip.
                info.time.tv_nsec = -static_cast<std::int32_t>(n);
            }
        }
        seen[n] = static_cast<const Frame&>(frame);
        return Success;
    }
};

// Waits for the error event `want` of stage `proc`, handing frames back.
void waitForEvent(PlFw& pl, unsigned short proc, Result want) {
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        unsigned short from = 0;
        FrameData* frame = nullptr;
        // Polled without blocking; NotAvailable means nothing is pending yet, and frames that
        // arrive meanwhile are released at once so the pool does not run dry.
        const Result r = pl.getEvent(from, &frame, false);
        if (r == Success) {
            pl.releaseBuf(&frame);
            continue;
        }
        if (r == want && from == proc) {
            return;
        }
        // Any event other than the awaited one fails the test; an ASSERT here returns only from
        // this helper, not from the calling test.
        ASSERT_EQ(r, NotAvailable) << "event " << r << " from stage " << from;
        ASSERT_LT(Clock::now(), giveUp) << "event " << want << " of stage " << proc << " never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(RoundTrip, RecordedFramesPlayBackIdentically) {
    test::TempDir tmp;
    test::FakeFreeSpace space;
    test::CameraScript script;
    script.formats = test::sixPlaneFormats(32, 8);
    script.modes = {test::defaultMode(1, 6000)};
    script.interval = std::chrono::milliseconds(2);
    auto pl = test::makePipeline(std::make_unique<test::ScriptedCamera>(script));

    auto tap = std::make_shared<TapStage>();
    // A raw pointer is kept so the test can reach `seen` after the stage is handed to the
    // pipeline.
    TapStage* tapStage = tap.get();
    std::shared_ptr<EvtThread> stage = tap;
    tap.reset();
    unsigned short tapId = 0;
    // The tap is added before the recorder, and the checks below expect the recorded frames to
    // carry the tap's edits.
    ASSERT_EQ(pl->addPlProc(stage, 0, tapId), Success);
    auto recorder = std::make_shared<RecordThread>();
    RecordThread* recordStage = recorder.get();
    stage = recorder;
    recorder.reset();
    unsigned short recId = 0;
    ASSERT_EQ(pl->addPlProc(stage, 0, recId), Success);

    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    // Stopping while idle is accepted, and a start with no argument or an unknown event number is
    // refused with a log line.
    EXPECT_EQ(pl->notifyEvent(recId, RecordThread::kStopEvent, nullptr), Success) << "stop while not recording";
    {
        test::LogCapture log;
        EXPECT_EQ(pl->notifyEvent(recId, RecordThread::kStartEvent, nullptr), InvalidArgument);
        EXPECT_EQ(pl->notifyEvent(recId, 9, nullptr), InvalidArgument);
        const std::string text = log.text();
        EXPECT_NE(text.find("Invalid argument\n"), std::string::npos);
        EXPECT_NE(text.find("Unknown event : 9\n"), std::string::npos);
    }
    ASSERT_EQ(pl->startCapture(), Success);
    // 23 frames, 5 per image file: files 0 to 3 hold 5 records each and file 4 holds the remaining
    // 3.
    RecordStart start{tmp.path(), 23, 5, true, false, true, true};
    ASSERT_EQ(pl->notifyEvent(recId, RecordThread::kStartEvent, &start), Success);
    {
        test::LogCapture log;
        // A second start while recording is refused with InvalidState.
        EXPECT_EQ(pl->notifyEvent(recId, RecordThread::kStartEvent, &start), InvalidState);
    }
    // The recorder reports EndOfData once all 23 frames are written.
    waitForEvent(*pl, recId, EndOfData);  // the recording completed
    ASSERT_EQ(pl->stopCapture(), Success);
    ASSERT_EQ(pl->shutdownPl(), Success);

    const fs::path rec = recordStage->recordDirectory();
    ASSERT_FALSE(rec.empty());
    // One frame record is 6 planes of 2 * 32 * 8 + 64 bytes, that is 3456 bytes, so files 0 to 3
    // must hold 17280 bytes and file 4 must hold 10368.
    for (std::uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(fs::file_size(rec / ("RecImage_0000000" + std::to_string(k) + ".raw")),
                  (k < 4 ? 5 : 3) * 6 * (2 * 32 * 8 + 64u));
    }

    // The record stage records what reaches it: after it dropped a frame
    // (before recording it, or after, when the application fell behind) the
    // next frame it records carries the drop mark, bit 0 of frm_err. Every
    // other bit and field is as tapped.
    std::uint32_t previous = 0;
    bool first = true;
    const std::uint32_t played = test::playAll(rec, [&](const FrameData& f) {
        const std::uint32_t n = f.img[Depth].info.number;
        // Numbers must rise strictly; dropped frames may leave gaps, but none may repeat or come
        // back out of order.
        EXPECT_TRUE(first || n > previous);
        first = false;
        previous = n;
        const auto it = tapStage->seen.find(n);
        ASSERT_NE(it, tapStage->seen.end()) << n;
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            FrameInfo want = it->second.img[k].info;
            // The tapped copy never carries the drop mark, so it is taken from the played frame
            // and every other bit must match.
            want.frm_err |= f.img[k].info.frm_err & kFrmErrLost;
            EXPECT_EQ(f.img[k].data, it->second.img[k].data) << "slot " << k << " of frame " << n;
            EXPECT_EQ(f.img[k].info, want) << "slot " << k << " of frame " << n;
        }
        EXPECT_EQ(f.play_time.total, 23u);
    });
    EXPECT_EQ(played, 23u);

    // The description carries the recorded camera and the stage's flags.
    PlayBack::ConfigParam cfg{rec};
    Result r = Failed;
    // The recording is reopened as a playback camera to check what its description reports.
    PlFw player(CameraType::Playback, &cfg, r);
    ASSERT_EQ(r, Success);
    ASSERT_EQ(player.wakeupPl(0, false, nullptr), Success);
    LensInfo lens;
    CamFov fov;
    CamFilterInfo filters;
    std::vector<ModeInfo> modes;
    ASSERT_EQ(player.getCamProperty(CMD_LENS_INFO, &lens), Success);
    ASSERT_EQ(player.getCamProperty(CMD_FOV, &fov), Success);
    ASSERT_EQ(player.getCamProperty(CMD_CAM_FILTER, &filters), Success);
    ASSERT_EQ(player.getCamProperty(CMD_MODE_LIST, &modes), Success);
    EXPECT_TRUE(lens.cam_dist) << "recorded already corrected";
    EXPECT_EQ(lens.sens_w, 640);
    EXPECT_EQ(fov, (CamFov{9000, 6800}));
    EXPECT_EQ(filters, (CamFilterInfo{true, false, true}));
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].fps, 6000);
    EXPECT_EQ(modes[0].img_kinds, std::vector<ImgOutKind>{DepthIrRaw});
}

// Pause, seek and target selection through the controller.
TEST(PlaybackPipeline, ControlsThroughTheController) {
    test::TempDir tmp;
    test::FakeFreeSpace space;
    // 40 frames recorded at rate 3000.
    const auto param = test::recInfo(tmp.path(), 40, 16, 16, 2, 3000);
    const fs::path rec = test::writeRecording(param, 40);
    PlayBack::ConfigParam cfg{rec};
    Result r = Failed;
    PlFw pl(CameraType::Playback, &cfg, r);
    ASSERT_EQ(r, Success);
    ASSERT_EQ(pl.wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(pl.startCapture(), Success);
    // The target cannot be changed while capturing.
    EXPECT_EQ(pl.setCamProperty(CMD_PLAY_TARGET, &rec), InvalidState) << "not while capturing";

    // Polls for up to 10 seconds and returns the next frame, or null after recording a failure.
    const auto nextFrame = [&pl]() -> FrameData* {
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < giveUp) {
            unsigned short proc = 0;
            FrameData* frame = nullptr;
            const Result got = pl.getEvent(proc, &frame, false);
            if (got == Success) {
                return frame;
            }
            EXPECT_EQ(got, NotAvailable);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "no frame";
        return nullptr;
    };
    FrameData* frame = nextFrame();
    ASSERT_NE(frame, nullptr);
    pl.releaseBuf(&frame);
    // CMD_PLAY_PAUSE toggles: this call pauses playback and the one after the seek resumes it.
    ASSERT_EQ(pl.setCamProperty(CMD_PLAY_PAUSE, nullptr), Success);
    PlayStatus status;
    ASSERT_EQ(pl.getCamProperty(CMD_PLAY_STATUS, &status), Success);
    EXPECT_EQ(status.state, PlayBack::Pause);
    EXPECT_EQ(status.rate, 3000);
    // Frames already on their way may still arrive; then the seek's frame.
    PlayBack::PlayTime to{0, 30};
    // Seeks to frame 30; frames already queued before the seek may still come first.
    ASSERT_EQ(pl.setCamProperty(CMD_PLAY_TIME, &to), Success);
    for (;;) {
        frame = nextFrame();
        ASSERT_NE(frame, nullptr);
        const std::uint32_t n = frame->img[Depth].info.number;
        const std::uint16_t fps = frame->fps;
        const std::uint16_t err = frame->img[Ir].info.frm_err;
        const PlayBack::PlayTime at = frame->play_time;
        pl.releaseBuf(&frame);
        if (n == 30) {
            // The frame delivered for a seek while paused has no rate, carries the lost bit, and
            // reports position 31 of 40.
            EXPECT_EQ(fps, kFpsUnknown) << "no rate while paused";
            EXPECT_EQ(err & kFrmErrLost, kFrmErrLost);
            EXPECT_EQ(at, (PlayBack::PlayTime{40, 31}));
            break;
        }
    }
    ASSERT_EQ(pl.setCamProperty(CMD_PLAY_PAUSE, nullptr), Success);
    frame = nextFrame();
    ASSERT_NE(frame, nullptr);
    // Resuming continues right after the frame it was sought to.
    EXPECT_EQ(frame->img[Depth].info.number, 31u);
    pl.releaseBuf(&frame);
    ASSERT_EQ(pl.stopCapture(), Success);

    // Another recording selected while stopped.
    fs::path other = tmp.path() / "other";
    fs::create_directory(other);
    auto p2 = test::recInfo(other, 3, 3, 16, 2, 12000);
    const fs::path rec2 = test::writeRecording(p2, 3);
    // A new target is accepted once capture is stopped, and it resets the play time to 3 frames at
    // position 0.
    ASSERT_EQ(pl.setCamProperty(CMD_PLAY_TARGET, &rec2), Success);
    PlayBack::PlayTime t;
    ASSERT_EQ(pl.getCamProperty(CMD_PLAY_TIME, &t), Success);
    EXPECT_EQ(t, (PlayBack::PlayTime{3, 0}));
    ASSERT_EQ(pl.shutdownPl(), Success);
}

// An application that keeps all six frames of a camera-only playback
// pipeline: the exhausted pool is reported, and stop, start, shutdown and
// destruction still work. A recording has no trigger: nothing is logged for
// it at the start.
TEST(PlaybackPipeline, HoldingEveryFrameStillStops) {
    test::TempDir tmp;
    test::FakeFreeSpace space;
    const auto param = test::recInfo(tmp.path(), 40, 16, 16, 2, 12000);
    const fs::path rec = test::writeRecording(param, 40);
    PlayBack::ConfigParam cfg{rec};
    Result r = Failed;
    auto pl = std::make_unique<PlFw>(CameraType::Playback, &cfg, r);
    ASSERT_EQ(r, Success);
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    test::LogCapture log;
    ASSERT_EQ(pl->startCapture(), Success);
    std::vector<FrameData*> held;
    unsigned short proc = 99;
    FrameData* frame = nullptr;
    // A blocking wait returns Empty once the pool is exhausted; proc 0 shows the camera stage
    // reported it.
    while ((r = pl->getEvent(proc, &frame, true)) == Success) {
        held.push_back(frame);
    }
    EXPECT_EQ(r, Empty);
    EXPECT_EQ(proc, 0);
    EXPECT_EQ(held.size(), 6u);

    // Stop must succeed while the application still holds every frame.
    r = pl->stopCapture();
    if (r != Success) {
        (void)pl.release();  // its destructor would wait for the camera stage forever
        FAIL() << "stopCapture answered " << r;
    }
    for (FrameData* h : held) {
        pl->releaseBuf(&h);
    }
    ASSERT_EQ(pl->startCapture(), Success);
    // After every frame is released and capture restarts, playback starts again from the first
    // frame and runs until the camera stage reports EndOfData.
    waitForEvent(*pl, 0, EndOfData);  // all 40 frames play again
    EXPECT_EQ(pl->stopCapture(), Success);
    EXPECT_EQ(pl->shutdownPl(), Success);
    pl.reset();
    // Read after the pipeline is destroyed, so the log covers start, stop and teardown.
    EXPECT_EQ(log.text().find("get Extension Trigger Type is failed"), std::string::npos);
}

}  // namespace
}  // namespace qor
