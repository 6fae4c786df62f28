// What the playback controls of "Device Control" do on a scripted playback
// device: choosing and starting a recording, pause and speed, jumps by time
// and along the progress slider.
#include "app_fixture.h"
#include "log_capture.h"

namespace qor::viewer::test {
namespace {

// Every test starts from the base setup, then start() and openPlayback(), in that order.
class PlaybackControls : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        start();
        openPlayback();
    }

    // Checks the open notice's title and exact message, then clears it so the next check sees only
    // a new notice.
    void expectNotice(NoticeKind kind, const char* text) {
        EXPECT_TRUE(app->notice.open);
        EXPECT_EQ(app->notice.title, noticeTitle(kind));
        EXPECT_EQ(app->notice.message, text);
        app->notice = {};
    }

    // The three fields are set before jumpToEntry is called, so the jump uses this entry.
    void jumpTo(const char* h, const char* m, const char* s) {
        setText(app->panels.playback.jumpHours, h);
        setText(app->panels.playback.jumpMinutes, m);
        setText(app->panels.playback.jumpSeconds, s);
        app->panels.playback.jumpToEntry();
    }

    qor::test::LogCapture log;
};

TEST_F(PlaybackControls, ChosenRecordingIsLoadedOrRefused) {
    app->panels.playback.choosePlayTarget("/data/Rec_20260101_120000");
    EXPECT_EQ(playback->playTarget, "/data/Rec_20260101_120000");
    EXPECT_EQ(app->paths.playback, "/data/Rec_20260101_120000");
    EXPECT_EQ(playback->count("set 25"), 1);
    EXPECT_FALSE(app->notice.open);

    // Once the device refuses the target with NotAvailable, the notice appears, the stored
    // directory keeps its earlier value, and the log names the refused directory.
    playback->setFailures[CMD_PLAY_TARGET] = NotAvailable;
    app->panels.playback.choosePlayTarget("/data/empty");
    expectNotice(NoticeKind::Caution, "Not exist record files");
    EXPECT_EQ(app->paths.playback, "/data/Rec_20260101_120000");
    EXPECT_NE(log.text().find("] Not exist record files in /data/empty\n"), std::string::npos);
}

TEST_F(PlaybackControls, StartGivesTheDirectoryAgainOrEmptiesIt) {
    app->paths.playback = "/data/Rec_20260101_120000";
    app->panels.playback.startPlayback();
    EXPECT_EQ(playback->playTarget, "/data/Rec_20260101_120000");
    EXPECT_EQ(playback->count("startCapture"), 1);
    EXPECT_TRUE(app->state.playing());
    app->stopCapture();

    // Unlike choosing, a refused directory on start empties the stored path and capture is not
    // started, so startCapture stays at one.
    playback->setFailures[CMD_PLAY_TARGET] = NotAvailable;
    app->panels.playback.startPlayback();
    expectNotice(NoticeKind::Caution, "Not exist record files");
    EXPECT_TRUE(app->paths.playback.empty());
    EXPECT_EQ(playback->count("startCapture"), 1);
}

TEST_F(PlaybackControls, PauseAndSpeedLimits) {
    app->panels.playback.startPlayback();
    app->panels.playback.pausePlay();
    EXPECT_TRUE(app->state.paused());
    EXPECT_EQ(app->state.device(), DeviceStatus::Pause);
    app->panels.playback.pausePlay();
    EXPECT_FALSE(app->state.paused());

    // OutOfRange on the speed commands becomes an Attention notice; true asks for faster, false
    // for slower.
    playback->setFailures[CMD_PLAY_FAST] = OutOfRange;
    playback->setFailures[CMD_PLAY_SLOW] = OutOfRange;
    app->panels.playback.changePlaySpeed(true);
    expectNotice(NoticeKind::Attention, "Reached maximum speed");
    app->panels.playback.changePlaySpeed(false);
    expectNotice(NoticeKind::Attention, "Reached minimum speed");
}

TEST_F(PlaybackControls, JumpsByTheJumpTimeAtTheModesRate) {
    app->panels.playback.startPlayback();
    app->panels.playback.jumpBy(true);
    app->panels.playback.jumpBy(false);
    // Forward gives a positive jump and back a negative one, recorded in call order.
    EXPECT_EQ(playback->jumps, (std::vector<std::int64_t>{300, -300}));  // 10 s at 30 fps
}

TEST_F(PlaybackControls, JumpToATimeLandsOnTheLastFrameAtMost) {
    app->panels.playback.startPlayback();
    // 10 s at the mode's 30 fps is frame 300; 30 s would be 900, one past the last index, so it
    // lands on 899; 31 s is refused and the position stays.
    jumpTo("0", "0", "10");
    EXPECT_EQ(playback->playTime.current, 300u);
    jumpTo("0", "0", "30");  // the recording's whole length (900 frames)
    EXPECT_EQ(playback->playTime.current, 899u);
    EXPECT_FALSE(app->notice.open);
    jumpTo("0", "0", "31");
    expectNotice(NoticeKind::Attention, "Jump Time is over the total time");
    EXPECT_EQ(playback->playTime.current, 899u);
    // Frame 899 at 30 fps is about 29.97 s, shown as 29: whole seconds, not rounded up.
    EXPECT_EQ(app->readouts.playTime.current, (ClockTime{0, 0, 29}));  // shown after the jump
}

TEST_F(PlaybackControls, JumpEntryNormalisedAfterAnEditAndResetByTheMode) {
    setText(app->panels.playback.jumpHours, "");
    setText(app->panels.playback.jumpMinutes, "60");
    setText(app->panels.playback.jumpSeconds, "7");
    // Empty hours become "0" and minutes of 60 become "0" without carrying into the hours, while
    // the seconds keep their value.
    app->panels.playback.editJumpEntry();
    EXPECT_STREQ(app->panels.playback.jumpHours.data(), "0");
    EXPECT_STREQ(app->panels.playback.jumpMinutes.data(), "0");
    EXPECT_STREQ(app->panels.playback.jumpSeconds.data(), "7");
    // Refreshing the mode resets the jump entry, seen here on the seconds.
    app->updateModeInfo();
    EXPECT_STREQ(app->panels.playback.jumpSeconds.data(), "0");
}

TEST_F(PlaybackControls, ProgressSliderSeeksOnlyWhilePlaying) {
    app->panels.playback.seekProgress(50);
    EXPECT_EQ(playback->count("set 26"), 0);  // stopped: nothing to move

    app->panels.playback.startPlayback();
    app->panels.playback.seekProgress(50);
    // 50 gives 450, half of the 900 frames; 100 would give 900, past the end, and lands on 899.
    EXPECT_EQ(playback->playTime.current, 450u);
    app->panels.playback.seekProgress(100);
    EXPECT_EQ(playback->playTime.current, 899u);
    EXPECT_EQ(playback->count("set 26"), 2);
}

TEST_F(PlaybackControls, RecordingWithoutACurrentModeRefusesJumps) {
    app->closeDevice();
    playback->modeId = 3;  // not the recording's mode
    openPlayback();
    // The rest only means something with no current mode: jumps need the mode's frame rate, so
    // both kinds are refused with a notice and nothing reaches the device.
    ASSERT_EQ(app->currentMode(), nullptr);
    app->panels.playback.startPlayback();
    jumpTo("0", "0", "10");
    expectNotice(NoticeKind::Attention, "Motion Mode is unknown");
    app->panels.playback.jumpBy(true);
    expectNotice(NoticeKind::Attention, "Motion Mode is unknown");
    EXPECT_EQ(playback->count("set 26"), 0);
    EXPECT_TRUE(playback->jumps.empty());
}

}  // namespace
}  // namespace qor::viewer::test
