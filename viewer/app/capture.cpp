// Start and stop of streaming, and the pipeline events the main loop takes
// once per iteration.
#include "app/viewer_app.h"

#include "common/log.h"

namespace qor::viewer {

void ViewerApp::startCapture() {
    // Streaming again gives the renderers new formats, which ends a
    // snapshot still held from before the last stop.
    if (status.snapshotMode) {
        exitSnapshot();
    }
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

SnapshotOnStop ViewerApp::stopCapture() {
    // The point-cloud renderer stays alive while its drawing stage stops.
    const auto pointCloud = render.all()[kDrawPcd];
    DevicePipeline* pl = currentPipeline();
    // Stopping passes the frames still under way through every stage, so
    // the renderers have all a snapshot will get when it returns.
    const Result r = pl != nullptr ? pl->stopCapture() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to stop capture : %d\n", static_cast<int>(r));
        showNotice(NoticeKind::Warning, "Failed to Stop Capture.\n");
    }
    if (status.recording) {
        stopRecord();
    }
    // A finished snapshot and its pictures stay until they are saved or
    // "Exit Snapshot" is pressed (its completion event may still be on its
    // way); a collection the stop cuts short is discarded.
    SnapshotOnStop snapshot = SnapshotOnStop::None;
    if (status.snapshotMode && render.snapshotComplete() && currentMode() != nullptr) {
        snapshot = SnapshotOnStop::Kept;
        locks.saveSnapshot = false;
    } else if (status.snapshotMode) {
        snapshot = SnapshotOnStop::Discarded;
        exitSnapshot();
    }
    if (snapshot != SnapshotOnStop::Kept) {
        clearPictures();
    }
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
    // The configuration buttons stay locked in snapshot mode.
    locks.reload = window.panelHidden || status.snapshotMode;
    status.device = DeviceStatus::Stopped;
    return snapshot;
}

void ViewerApp::clearPictures() {
    if (rawWindow) {
        rawWindow->clear();
    }
    render.clearAll();
    view.pcdForceRedraw = true;
}

std::string ViewerApp::snapshotDiscardedText(SnapshotOnStop snapshot) const {
    if (snapshot != SnapshotOnStop::Discarded) {
        return {};
    }
    return "The snapshot of " + std::to_string(panel.snapshotFramesSent) +
           " frames was not complete and is discarded.";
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
            const SnapshotOnStop snapshot = stopCapture();
            updatePlayInfo(true);
            showNotice(NoticeKind::Attention, "Reached End of record file", snapshotDiscardedText(snapshot));
        }
        break;
    case NotAvailable:
        break;
    case Timeout:
        if (id == 0) {
            const SnapshotOnStop snapshot = stopCapture();
            status.device = DeviceStatus::StoppingTimeout;
            showNotice(NoticeKind::Caution, "Time out receiving image", snapshotDiscardedText(snapshot));
        }
        break;
    case Empty: {
        const SnapshotOnStop snapshot = stopCapture();
        showNotice(NoticeKind::Caution, "Receiving Buffer is empty", snapshotDiscardedText(snapshot));
        break;
    }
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
