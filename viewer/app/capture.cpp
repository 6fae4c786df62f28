// Start and stop of streaming, and the pipeline events the main loop takes
// once per iteration.
#include "app/viewer_app.h"

#include "app/playback_frames.h"
#include "common/log.h"
#include "render/draw_thread.h"

namespace qor::viewer {

void ViewerApp::startCapture() {
    // Streaming again gives the renderers new formats, which ends a
    // snapshot still held from before the last stop.
    if (state.snapshotMode()) {
        exitSnapshot();
    }
    DevicePipeline* pl = device.current();
    const Result r = pl != nullptr ? pl->startCapture() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to start capture : %d\n", static_cast<int>(r));
        if (state.playbackTarget() && r == NotAvailable) {
            showNotice(NoticeKind::Attention, "PlayBack target file is not exist");
        } else {
            showNotice(NoticeKind::Warning, "Failed to Start Capture.");
        }
        return;
    }
    if (state.playbackTarget()) {
        updatePlayInfo(true);
    }
    state.captureStarted();
}

SnapshotOnStop ViewerApp::stopCapture() { return stopStreaming(false); }

SnapshotOnStop ViewerApp::stopStreaming(bool keepPictures) {
    // The point-cloud renderer stays alive while its drawing stage stops.
    const auto pointCloud = render.all()[kDrawPcd];
    DevicePipeline* pl = device.current();
    // Stopping passes the frames still under way through every stage, so
    // the renderers have all a snapshot will get when it returns.
    if (auto* draw = dynamic_cast<DrawThread*>(device.currentStage(kDrawStage)); draw != nullptr && keepPictures) {
        draw->keepPictures();
    }
    const Result r = pl != nullptr ? pl->stopCapture() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to stop capture : %d\n", static_cast<int>(r));
        showNotice(NoticeKind::Warning, "Failed to Stop Capture.\n");
    }
    if (state.recording()) {
        stopRecord();
    }
    // A finished snapshot and its pictures stay until they are saved or
    // "Exit Snapshot" is pressed (its completion event may still be on its
    // way); a collection the stop cuts short is discarded.
    SnapshotOnStop snapshot = SnapshotOnStop::None;
    if (state.snapshotMode()) {
        state.snapshotCompleted(render.snapshotComplete());
        if (state.snapshot() == SnapshotPhase::Complete) {
            snapshot = SnapshotOnStop::Kept;
        } else {
            snapshot = SnapshotOnStop::Discarded;
            exitSnapshot();
        }
    }
    // A discarded snapshot leaves no picture worth keeping.
    if (snapshot == SnapshotOnStop::Discarded || (snapshot == SnapshotOnStop::None && !keepPictures)) {
        clearPictures();
    }
    view.pcdForceRedraw = true;
    if (state.playbackTarget()) {
        updatePlayInfo(true);
    }
    readouts.receiveRate = "-------";
    state.captureStopped();
    return snapshot;
}

void ViewerApp::clearPictures() {
    readouts.shownFrame.current = 0;
    if (rawWindow) {
        rawWindow->clear();
    }
    render.clearAll();
    view.pcdForceRedraw = true;
}

bool ViewerApp::updateCapture() {
    if (!state.open()) {
        return false;
    }
    DevicePipeline* pl = device.current();
    if (pl == nullptr) {
        return false;
    }
    unsigned short id = 0;
    FrameData* frame = nullptr;
    const Result r = pl->getEvent(id, &frame, false);
    const StageIds& ids = device.currentIds();
    if (r == Success) {
        if (frame == nullptr) {
            return false;
        }
        // Only the last stage's frames reach the application; a frame under
        // another id is still handed back so that the pool never runs dry.
        const bool shown = id == 0;
        if (shown) {
            readouts.receiveRate = rateText(frame->fps);
            if (state.playbackTarget()) {
                formatPlayTime(frame->play_time, currentMode(), false, readouts.playTime);
                readouts.shownFrame = frame->play_time;
            } else if (state.mode().lightTimes) {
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
            // The renderers tell whether the collection they hold now is
            // complete: the event of a collection taken again since finds
            // them still collecting.
            state.snapshotCompleted(render.snapshotComplete());
        } else if (id == 0 && state.playbackTarget()) {
            const EndOfRecording plan = endOfRecording(panels.playback.loop);
            const SnapshotOnStop snapshot = stopStreaming(plan.keepPictures);
            if (plan.restart && snapshot != SnapshotOnStop::Kept) {
                startCapture();
            } else {
                updatePlayInfo(true);
                showNotice(NoticeKind::Attention, "Reached End of record file", snapshotDiscardedText(snapshot));
            }
        }
        break;
    case NotAvailable:
        break;
    case Timeout:
        if (id == 0) {
            const SnapshotOnStop snapshot = stopCapture();
            state.timedOut();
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
    if (device.get<CMD_PLAY_STATUS>(play)) {
        readouts.playingRate = rateText(play.rate);
        switch (play.state) {
        case PlayBack::Stop:
        case PlayBack::Play:
        case PlayBack::FastPlay:
        case PlayBack::SlowPlay:
            state.playStateRead(play.state);
            break;
        case PlayBack::Pause:
            state.playStateRead(play.state);
            readouts.receiveRate = "-------";
            break;
        default:
            VIEWER_LOG("Unknown state : %d\n", static_cast<int>(play.state));
            break;
        }
    }
    if (withTime) {
        PlayBack::PlayTime time;
        if (device.get<CMD_PLAY_TIME>(time)) {
            formatPlayTime(time, currentMode(), true, readouts.playTime);
            readouts.shownFrame.total = time.total;
        }
    }
}

}  // namespace qor::viewer
