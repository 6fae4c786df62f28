// Start and stop of streaming, and the pipeline events the main loop takes
// once per iteration.
#include "app/viewer_app.h"

#include "common/log.h"

namespace qor::viewer {

void ViewerApp::startCapture() {
    DevicePipeline* pl = currentPipeline();
    const Result r = pl != nullptr ? pl->startCapture() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to start capture : %d\n", static_cast<int>(r));
        if (device.playbackTarget() && r == NotAvailable) {
            showNotice(NoticeKind::Attention, "PlayBack target file is not exist");
        } else {
            showNotice(NoticeKind::Warning, "Failed to Start Capture.");
        }
        return;
    }
    if (device.playbackTarget()) {
        status.playing = true;
        updatePlayInfo(true);
    } else {
        status.capturing = true;
        status.settingsLocked = true;
    }
    if (!status.recording) {
        locks.snapshot = false;
    }
    locks.reload = true;
    status.device = DeviceStatus::Streaming;
}

void ViewerApp::stopCapture() {
    // The point-cloud renderer stays alive while its drawing stage stops.
    const auto pointCloud = render.all()[kDrawPcd];
    DevicePipeline* pl = currentPipeline();
    const Result r = pl != nullptr ? pl->stopCapture() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to stop capture : %d\n", static_cast<int>(r));
        showNotice(NoticeKind::Warning, "Failed to Stop Capture.\n");
    }
    if (status.recording) {
        stopRecord();
    }
    if (status.snapshotMode) {
        exitSnapshot();
    }
    if (rawWindow) {
        rawWindow->clear();
    }
    render.clearAll();
    view.pcdForceRedraw = true;
    if (device.playbackTarget()) {
        status.playing = false;
        updatePlayInfo(true);
    } else {
        status.capturing = false;
        status.settingsLocked = false;
    }
    status.receiveRate = "-------";
    locks.snapshot = true;
    locks.reload = window.panelHidden;
    status.device = DeviceStatus::Stopped;
}

bool ViewerApp::updateCapture() {
    if (status.device == DeviceStatus::Closed) {
        return false;
    }
    DevicePipeline* pl = currentPipeline();
    if (pl == nullptr) {
        return false;
    }
    unsigned short id = 0;
    FrameData* frame = nullptr;
    const Result r = pl->getEvent(id, &frame, false);
    const StageIds& ids = currentIds();
    if (r == Success) {
        if (frame == nullptr) {
            return false;
        }
        // Only the last stage's frames reach the application; a frame under
        // another id is still handed back so that the pool never runs dry.
        const bool shown = id == 0;
        if (shown) {
            status.receiveRate = rateText(frame->fps);
            if (device.playbackTarget()) {
                formatPlayTime(frame->play_time, currentMode(), false, status.playTime);
            } else if (!mode.noLightTimes) {
                mode.lightTimesShown = frame->img[primaryPlane(view.primary)].info.light_cnt;
            }
        }
        pl->releaseBuf(&frame);
        return shown;
    }
    switch (r) {
    case EndOfData:
        if (id == ids[kRecordStage]) {
            setRecordStatus(RecordStatus::Finished);
            showNotice(NoticeKind::Attention, "Record is finished");
        } else if (id == ids[kDrawStage]) {
            if (status.snapshotMode && currentMode() != nullptr) {
                locks.saveSnapshot = false;
            }
        } else if (id == 0 && device.playbackTarget()) {
            stopCapture();
            updatePlayInfo(true);
            showNotice(NoticeKind::Attention, "Reached End of record file");
        }
        break;
    case NotAvailable:
        break;
    case Timeout:
        if (id == 0) {
            stopCapture();
            status.device = DeviceStatus::StoppingTimeout;
            showNotice(NoticeKind::Caution, "Time out receiving image");
        }
        break;
    case Empty:
        stopCapture();
        showNotice(NoticeKind::Caution, "Receiving Buffer is empty");
        break;
    default:
        if (id == ids[kRecordStage]) {
            setRecordStatus(RecordStatus::Stopped);
            VIEWER_LOG("Failed to record : %d\n", static_cast<int>(r));
            showNotice(NoticeKind::Caution, "Failed to Record");
        } else {
            VIEWER_LOG("unknown : proc = %u  ret = %d\n", static_cast<unsigned>(id), static_cast<int>(r));
            showNotice(NoticeKind::Caution, "Failed to receive image");
        }
        break;
    }
    return false;
}

void ViewerApp::updatePlayInfo(bool withTime) {
    PlayStatus play;
    if (getDeviceProperty(CMD_PLAY_STATUS, &play)) {
        status.playingRate = rateText(play.rate);
        switch (play.state) {
        case PlayBack::Stop:
            status.paused = false;
            status.device = DeviceStatus::Stopped;
            locks.snapshot = true;
            break;
        case PlayBack::Play:
            status.paused = false;
            status.device = DeviceStatus::Streaming;
            locks.snapshot = false;
            break;
        case PlayBack::Pause:
            status.paused = true;
            status.device = DeviceStatus::Pause;
            status.receiveRate = "-------";
            locks.snapshot = true;
            break;
        case PlayBack::FastPlay:
            status.device = DeviceStatus::Fast;
            locks.snapshot = false;
            break;
        case PlayBack::SlowPlay:
            status.device = DeviceStatus::Slow;
            locks.snapshot = false;
            break;
        default:
            VIEWER_LOG("Unknown state : %d\n", static_cast<int>(play.state));
            break;
        }
    }
    if (withTime) {
        PlayBack::PlayTime time;
        if (getDeviceProperty(CMD_PLAY_TIME, &time)) {
            formatPlayTime(time, currentMode(), true, status.playTime);
        }
    }
}

}  // namespace qor::viewer
