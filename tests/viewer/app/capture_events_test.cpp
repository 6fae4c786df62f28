// ViewerApp on scripted pipelines: start and stop of capture, every
// pipeline event with its notice, record and playback states.
#include "app_fixture.h"
#include "log_capture.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>
#include <sorrel/record_thread.h>

#include <algorithm>

namespace qor::viewer::test {
namespace {

using qor::test::LogCapture;

// Starting a camera capture locks the mode choice and the config reload and leaves the snapshot
// button free; stopping reverses all three, blanks the rate readout and asks for a point-cloud
// redraw.
TEST_F(AppTest, StartAndStopCameraCapture) {
    start();
    openCamera();
    app->startCapture();
    EXPECT_TRUE(app->state.capturing() && locked(Control::MotionMode));
    EXPECT_EQ(app->state.device(), DeviceStatus::Streaming);
    EXPECT_FALSE(locked(Control::TakeSnapshot));
    EXPECT_TRUE(locked(Control::ReloadConfig));

    // The frame carries its rate in hundredths of a frame per second, so 2997 is shown as "
    // 29.97", right-aligned in seven characters.
    camera->queueFrame(2997);
    EXPECT_TRUE(app->updateCapture());
    EXPECT_EQ(app->readouts.receiveRate, "  29.97");

    app->stopCapture();
    EXPECT_FALSE(app->state.capturing() || locked(Control::MotionMode));
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
    EXPECT_EQ(app->readouts.receiveRate, "-------");
    EXPECT_TRUE(locked(Control::TakeSnapshot));
    EXPECT_FALSE(locked(Control::ReloadConfig));
    EXPECT_TRUE(app->view.pcdForceRedraw);
}

// One failing start on each device type: playback reports "Attention" with a file-missing message,
// the camera a "Warning"; in both cases the device stays stopped.
TEST_F(AppTest, StartFailuresShowTheirNotices) {
    start();
    openPlayback();
    playback->startResult = NotAvailable;
    LogCapture log;
    app->startCapture();
    EXPECT_NE(log.text().find("] Failed to start capture : 7\n"), std::string::npos);
    EXPECT_EQ(app->notice.title, "Attention");
    EXPECT_EQ(app->notice.message, "PlayBack target file is not exist");
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
    EXPECT_FALSE(app->state.playing());

    app->closeDevice();
    openCamera();
    camera->startResult = NotAvailable;
    app->startCapture();
    EXPECT_EQ(app->notice.title, "Warning");
    EXPECT_EQ(app->notice.message, "Failed to Start Capture.");
    EXPECT_FALSE(app->state.capturing());
}

// A stop that the pipeline reports as failed still leaves the device marked stopped, so the viewer
// never stays in a capturing state it cannot leave.
TEST_F(AppTest, FailedStopStillResetsTheState) {
    start();
    openCamera();
    app->startCapture();
    camera->stopResult = Failed;
    LogCapture log;
    app->stopCapture();
    EXPECT_NE(log.text().find("] Failed to stop capture : 12\n"), std::string::npos);
    EXPECT_EQ(app->notice.message, "Failed to Stop Capture.\n");
    // The expected width counts the message's 24 characters, trailing newline included, at 8 each,
    // plus 30.
    EXPECT_EQ(app->notice.rect.size.x, 24 * 8 + 30);
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
}

// A rate of 0xFFFF is shown as dashes rather than a number, while the light times carried by the
// same frame are still shown.
TEST_F(AppTest, FramesGiveRateLightTimesAndPlayTime) {
    start();
    openCamera();
    app->startCapture();
    camera->queueFrame(0xFFFF, {}, 123);
    EXPECT_TRUE(app->updateCapture());
    EXPECT_EQ(app->readouts.receiveRate, "-------");
    EXPECT_EQ(app->mode.lightTimesShown, 123u);
    EXPECT_EQ(camera->framesOut, 0);
    app->closeDevice();

    openPlayback();
    app->startCapture();
    // 450 of 900 frames at 30.00 fps gives a play time of 15 s and a progress of 50 %.
    playback->queueFrame(3000, {900, 450});
    EXPECT_TRUE(app->updateCapture());
    EXPECT_EQ(app->readouts.receiveRate, "  30.00");
    EXPECT_EQ(app->readouts.playTime.current, (ClockTime{0, 0, 15}));
    EXPECT_EQ(app->readouts.playTime.progress, 50);
    EXPECT_EQ(playback->framesOut, 0);
}

// One row of the event table: which device is opened, the stage id and result queued as a pipeline
// event, and what the viewer must show, log and call afterwards.
struct EventCase {
    const char* name;
    bool playbackTarget;
    unsigned short procId;
    Result result;
    DeviceStatus status;      // afterwards
    const char* title;        // notice, or null for none
    const char* message;
    const char* log;          // expected log text, or null
    int stops;                // stopCapture calls
};

// Every row expects updateCapture to return false. End of data stops playback but not the camera,
// a time-out stops only when it comes from stage 0, and errors from the record or lens stages show
// a notice while streaming goes on.
TEST_F(AppTest, EveryPipelineEventCase) {
    const EventCase cases[] = {
        {"nothing pending", false, 0, NotAvailable, DeviceStatus::Streaming, nullptr, nullptr, nullptr, 0},
        {"end of playback", true, 0, EndOfData, DeviceStatus::Stopped, "Attention", "Reached End of record file",
         nullptr, 1},
        {"end from camera stage, camera", false, 0, EndOfData, DeviceStatus::Streaming, nullptr, nullptr, nullptr, 0},
        {"record finished", false, kRecordId, EndOfData, DeviceStatus::Streaming, "Attention", "Record is finished",
         nullptr, 0},
        {"camera time-out", false, 0, Timeout, DeviceStatus::StoppingTimeout, "Caution", "Time out receiving image",
         nullptr, 1},
        {"time-out of another stage", false, kLensId, Timeout, DeviceStatus::Streaming, nullptr, nullptr, nullptr, 0},
        {"empty buffer", false, 0, Empty, DeviceStatus::Stopped, "Caution", "Receiving Buffer is empty", nullptr, 1},
        {"record error", false, kRecordId, Full, DeviceStatus::Streaming, "Caution", "Failed to Record",
         "] Failed to record : 10\n", 0},
        {"stage error", true, kLensId, Failed, DeviceStatus::Streaming, "Caution", "Failed to receive image",
         "] unknown : proc = 2  ret = 12\n", 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (c.playbackTarget) {
            openPlayback();
        } else {
            openCamera();
        }
        app->startCapture();
        // Events are queued on the pipeline the row opened, and stopCapture calls are counted on
        // that same pipeline.
        ScriptedPipeline* pl = c.playbackTarget ? playback : camera;
        pl->queueEvent(c.procId, c.result);
        // The capture starts after startCapture, so only output caused by the queued event is
        // compared.
        LogCapture log;
        EXPECT_FALSE(app->updateCapture());
        const std::string text = log.text();
        EXPECT_EQ(app->state.device(), c.status);
        EXPECT_EQ(app->notice.open, c.title != nullptr);
        if (c.title != nullptr) {
            EXPECT_EQ(app->notice.title, c.title);
            EXPECT_EQ(app->notice.message, c.message);
        }
        if (c.log != nullptr) {
            EXPECT_NE(text.find(c.log), std::string::npos) << text;
        } else {
            // Rows without a log line expect the update to write nothing at all.
            EXPECT_EQ(text, "");
        }
        EXPECT_EQ(pl->count("stopCapture"), c.stops);
    }
}

// The record stage's end of data marks the record as finished; its failure marks it stopped.
// Either way recording ends.
TEST_F(AppTest, RecordEventsChangeTheRecordStatus) {
    start();
    openCamera();
    app->startCapture();
    app->setRecordStatus(RecordStatus::Recording);
    EXPECT_TRUE(app->state.recording());
    camera->queueEvent(kRecordId, EndOfData);
    app->updateCapture();
    EXPECT_EQ(app->state.record(), RecordStatus::Finished);
    EXPECT_FALSE(app->state.recording());

    app->setRecordStatus(RecordStatus::Recording);
    camera->queueEvent(kRecordId, Failed);
    // The failure logs an error, so a capture is held for it even though its text is not checked.
    LogCapture log;
    app->updateCapture();
    EXPECT_EQ(app->state.record(), RecordStatus::Stopped);
    EXPECT_FALSE(app->state.recording());
}

// A drawing-stage end of data unlocks saving only once a snapshot has been taken.
TEST_F(AppTest, SnapshotCompletionUnlocksSaving) {
    start();
    openCamera();
    app->startCapture();
    camera->queueEvent(kDrawId, EndOfData);
    app->updateCapture();
    EXPECT_TRUE(locked(Control::SaveSnapshot));  // not in snapshot mode

    app->takeSnapshot(1);
    camera->drawSnapshotFrames(1);
    app->updateCapture();
    EXPECT_FALSE(locked(Control::SaveSnapshot));

    // Starting a recording leaves snapshot mode (drawing stage event 1).
    app->setRecordStatus(RecordStatus::Recording);
    EXPECT_FALSE(app->state.snapshotMode());
    EXPECT_TRUE(locked(Control::SaveSnapshot) && locked(Control::ExitSnapshot));
    // Leaving snapshot mode is sent to the drawing stage as event 1 with the value -1.
    EXPECT_EQ(camera->stageEvents.back(), (StageEvent{kDrawId, 1, -1}));
}

// A second snapshot taken before the first one's end of data is processed must not be unlocked by
// that earlier end of data; only the second collection's own sixteenth frame may unlock saving.
TEST_F(AppTest, CompletionOfAPreviousCollectionLeavesTheNewOneUnsaved) {
    start();
    openCamera();
    app->startCapture();
    app->takeSnapshot(16);
    camera->drawSnapshotFrames(16);  // complete: its end of data waits in the queue
    app->takeSnapshot(16);           // taken again before the viewer saw it
    app->updateCapture();
    EXPECT_TRUE(locked(Control::SaveSnapshot)) << "the end of data of the first collection";
    // 15 of 16 frames: the collection is not complete yet, so saving stays locked.
    camera->drawSnapshotFrames(15);
    app->updateCapture();
    EXPECT_TRUE(locked(Control::SaveSnapshot));
    camera->drawSnapshotFrames(1);
    app->updateCapture();
    EXPECT_FALSE(locked(Control::SaveSnapshot)) << "the second collection's own end of data";
}

// With no device opened, the queued frame is not taken: the update reports nothing new.
TEST_F(AppTest, ClosedDeviceTakesNoEvents) {
    start();
    camera->queueFrame(3000);
    EXPECT_FALSE(app->updateCapture());
    EXPECT_EQ(camera->framesOut, 0);
}

// Each play state from the device maps to a device status. Paused follows only the latest report,
// and the rate readout stays dashed because every status reports a rate of 0xFFFF.
TEST_F(AppTest, PlaybackStatesFromTheDevice) {
    start();
    openPlayback();
    app->startCapture();
    EXPECT_TRUE(app->state.playing());
    EXPECT_EQ(app->state.device(), DeviceStatus::Streaming);
    EXPECT_EQ(app->readouts.playingRate, "  30.00");
    EXPECT_EQ(app->readouts.playTime.text, "   0 :  0 :  0 /    0 :  0 : 30");

    // Paused is what the device reports: resuming into another speed is no
    // longer paused.
    const std::tuple<PlayBack::PlayState, DeviceStatus, bool> states[] = {
        {PlayBack::FastPlay, DeviceStatus::Fast, false}, {PlayBack::Pause, DeviceStatus::Pause, true},
        {PlayBack::SlowPlay, DeviceStatus::Slow, false},  {PlayBack::Play, DeviceStatus::Streaming, false},
        {PlayBack::Pause, DeviceStatus::Pause, true},    {PlayBack::Stop, DeviceStatus::Stopped, false}};
    for (const auto& [state, expected, paused] : states) {
        playback->playStatus = {state, 0xFFFF};
        app->updatePlayInfo(false);
        EXPECT_EQ(app->state.device(), expected);
        EXPECT_EQ(app->state.paused(), paused);
        // Paused, the snapshot starts with the paused frame.
        EXPECT_EQ(locked(Control::TakeSnapshot), state == PlayBack::Stop);
        EXPECT_EQ(app->readouts.playingRate, "-------");
    }
    // A state value outside the enum is logged with its number and treated as stopped.
    playback->playStatus = {static_cast<PlayBack::PlayState>(9), 100};
    LogCapture log;
    app->updatePlayInfo(false);
    EXPECT_NE(log.text().find("] Unknown state : 9\n"), std::string::npos);
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
}

// A second notice replaces both the title and the message of the one already shown.
TEST_F(AppTest, NewNoticeReplacesTheShownOne) {
    start();
    app->showNotice(NoticeKind::Warning, "first");
    app->showNotice(NoticeKind::Caution, "Receiving Buffer is empty");
    EXPECT_EQ(app->notice.title, "Caution");
    EXPECT_EQ(app->notice.message, "Receiving Buffer is empty");
}

}  // namespace
}  // namespace qor::viewer::test
