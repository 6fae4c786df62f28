// What the playback controls of "Device Control" do: choose the recording,
// start it, pause, change the speed, jump and seek.
#include "app/device_control_rules.h"
#include "app/viewer_app.h"

#include "common/log.h"

namespace qor::viewer {

void ViewerApp::choosePlayTarget(const std::filesystem::path& dir) {
    if (!setDeviceProperty(CMD_PLAY_TARGET, &dir)) {
        VIEWER_LOG("Not exist record files in %s\n", dir.c_str());
        showNotice(NoticeKind::Caution, "Not exist record files");
        return;
    }
    paths.playback = dir;
    readDeviceInfo();
}

void ViewerApp::startPlayback() {
    // The directory is given again: the recording may have changed on disk.
    if (!setDeviceProperty(CMD_PLAY_TARGET, &paths.playback)) {
        showNotice(NoticeKind::Caution, "Not exist record files");
        paths.playback.clear();
        return;
    }
    startCapture();
}

void ViewerApp::pausePlay() {
    // Pause and resume take no value; the pointer is not read.
    const std::uint8_t none = 0;
    if (setDeviceProperty(CMD_PLAY_PAUSE, &none)) {
        updatePlayInfo(false);
    }
}

void ViewerApp::changePlaySpeed(bool faster) {
    const std::uint8_t none = 0;
    if (setDeviceProperty(faster ? CMD_PLAY_FAST : CMD_PLAY_SLOW, &none)) {
        updatePlayInfo(false);
    } else {
        showNotice(NoticeKind::Attention, faster ? "Reached maximum speed" : "Reached minimum speed");
    }
}

void ViewerApp::jumpBy(bool forward) {
    if (currentMode() == nullptr) {
        // The jump length is a time at the mode's rate.
        showNotice(NoticeKind::Attention, "Motion Mode is unknown");
        return;
    }
    const std::uint32_t frames = mode.jumpFrames;
    if (setDeviceProperty(forward ? CMD_PLAY_FORWARD : CMD_PLAY_BACKWARD, &frames)) {
        updatePlayInfo(true);
    }
}

void ViewerApp::editJumpEntry() {
    setText(control.jumpHours, normalizeJumpHours(control.jumpHours.data()));
    setText(control.jumpMinutes, normalizeJumpMinSec(control.jumpMinutes.data()));
    setText(control.jumpSeconds, normalizeJumpMinSec(control.jumpSeconds.data()));
}

void ViewerApp::jumpToEntry() {
    const ModeInfo* current = currentMode();
    if (current == nullptr) {
        showNotice(NoticeKind::Attention, "Motion Mode is unknown");
        return;
    }
    PlayBack::PlayTime time;
    if (!getDeviceProperty(CMD_PLAY_TIME, &time)) {
        return;
    }
    const auto frame = jumpFrame(parseNumber(control.jumpHours.data()), parseNumber(control.jumpMinutes.data()),
                                 parseNumber(control.jumpSeconds.data()), current->fps, time.total);
    if (!frame) {
        showNotice(NoticeKind::Attention, "Jump Time is over the total time");
        return;
    }
    time.current = *frame;
    if (setDeviceProperty(CMD_PLAY_TIME, &time)) {
        updatePlayInfo(true);
    }
}

void ViewerApp::seekProgress(int percent) {
    // A stopped playback has no position to move.
    PlayStatus play;
    PlayBack::PlayTime time;
    if (!getDeviceProperty(CMD_PLAY_STATUS, &play) || play.state == PlayBack::Stop ||
        !getDeviceProperty(CMD_PLAY_TIME, &time)) {
        return;
    }
    time.current = progressFrame(time.total, percent);
    if (setDeviceProperty(CMD_PLAY_TIME, &time)) {
        updatePlayInfo(false);
    }
}

}  // namespace qor::viewer
