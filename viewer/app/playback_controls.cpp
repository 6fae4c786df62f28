// What the playback controls of "Device Control" do: choose the recording,
// start it, pause, change the speed, jump and seek.
#include "app/panel_playback.h"

#include "app/device_control_rules.h"
#include "app/text_field.h"
#include "common/log.h"

namespace qor::viewer {

// The device must accept the directory before it is remembered and the device information is
// re-read. A refused directory leaves paths.playback as it was.
void PlaybackPanel::choosePlayTarget(const std::filesystem::path& dir) {
    if (!device.set<CMD_PLAY_TARGET>(dir)) {
        VIEWER_LOG("Not exist record files in %s\n", dir.c_str());
        app.showNotice(NoticeKind::Caution, "Not exist record files");
        return;
    }
    paths.playback = dir;
    app.readDeviceInfo();
}

void PlaybackPanel::startPlayback() {
    // The directory is given again: the recording may have changed on disk.
    if (!device.set<CMD_PLAY_TARGET>(paths.playback)) {
        app.showNotice(NoticeKind::Caution, "Not exist record files");
        paths.playback.clear();
        return;
    }
    app.startCapture();
}

void PlaybackPanel::pausePlay() {
    if (device.set<CMD_PLAY_PAUSE>()) {
        app.updatePlayInfo(false);
    }
}

void PlaybackPanel::changePlaySpeed(bool faster) {
    // A refused speed change is read as the limit in that direction, so the notice names that end.
    if (faster ? device.set<CMD_PLAY_FAST>() : device.set<CMD_PLAY_SLOW>()) {
        app.updatePlayInfo(false);
    } else {
        app.showNotice(NoticeKind::Attention, faster ? "Reached maximum speed" : "Reached minimum speed");
    }
}

void PlaybackPanel::jumpBy(bool forward) {
    if (mode.at(state.mode().index) == nullptr) {
        // The jump length is a time at the mode's rate.
        app.showNotice(NoticeKind::Attention, "Motion Mode is unknown");
        return;
    }
    // mode.jumpFrames is the jump length in frames, sent unchanged in either direction.
    if (forward ? device.set<CMD_PLAY_FORWARD>(mode.jumpFrames) : device.set<CMD_PLAY_BACKWARD>(mode.jumpFrames)) {
        app.updatePlayInfo(true);
    }
}

// Rewrites each jump field with its normalized text; hours use their own rule, minutes and seconds
// share one.
void PlaybackPanel::editJumpEntry() {
    setText(jumpHours, normalizeJumpHours(jumpHours.data()));
    setText(jumpMinutes, normalizeJumpMinSec(jumpMinutes.data()));
    setText(jumpSeconds, normalizeJumpMinSec(jumpSeconds.data()));
}

void PlaybackPanel::clearJumpEntry() {
    for (auto* field : {&jumpHours, &jumpMinutes, &jumpSeconds}) {
        setText(*field, "0");
    }
}

void PlaybackPanel::jumpToEntry() {
    const ModeInfo* current = mode.at(state.mode().index);
    if (current == nullptr) {
        app.showNotice(NoticeKind::Attention, "Motion Mode is unknown");
        return;
    }
    PlayBack::PlayTime time;
    if (!device.get<CMD_PLAY_TIME>(time)) {
        return;
    }
    // jumpFrame turns the entered time at the mode's rate into a frame within the recording's
    // total. No value means the time is beyond the total, and the position stays as it is.
    const auto frame = jumpFrame(parseNumber(jumpHours.data()), parseNumber(jumpMinutes.data()),
                                 parseNumber(jumpSeconds.data()), current->fps, time.total);
    if (!frame) {
        app.showNotice(NoticeKind::Attention, "Jump Time is over the total time");
        return;
    }
    // Only the position changes; the total read from the device is sent back as it was.
    time.current = *frame;
    if (device.set<CMD_PLAY_TIME>(time)) {
        app.updatePlayInfo(true);
    }
}

// The play time is read first so that the set carries the device's own total along with the new
// position.
void PlaybackPanel::seekFrame(std::uint32_t frame) {
    PlayBack::PlayTime time;
    if (!device.get<CMD_PLAY_TIME>(time)) {
        return;
    }
    time.current = frame;
    if (device.set<CMD_PLAY_TIME>(time)) {
        app.updatePlayInfo(true);
    }
}

void PlaybackPanel::stepFrame(FrameStep step) {
    // No seek happens when stepTarget gives nothing, for example at the last frame without loop,
    // or while no frame is shown.
    if (const auto frame = stepTarget(readouts.shownFrame, step, loop)) {
        seekFrame(*frame);
    }
}

void PlaybackPanel::jumpToEnd(bool last) {
    if (const auto frame = last ? lastFrame(readouts.shownFrame) : firstFrame(readouts.shownFrame)) {
        seekFrame(*frame);
    }
}

void PlaybackPanel::seekProgress(int percent) {
    // A stopped playback has no position to move.
    PlayStatus play;
    PlayBack::PlayTime time;
    if (!device.get<CMD_PLAY_STATUS>(play) || play.state == PlayBack::Stop || !device.get<CMD_PLAY_TIME>(time)) {
        return;
    }
    // progressFrame picks the position from the total and the percent; the status check above
    // returns early for a stopped playback.
    time.current = progressFrame(time.total, percent);
    if (device.set<CMD_PLAY_TIME>(time)) {
        app.updatePlayInfo(false);
    }
}

}  // namespace qor::viewer
