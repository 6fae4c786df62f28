// Snapshots: the drawing stage averages a number of frames; the finished
// snapshot is exported, or left for live pictures again.
#include "app/viewer_app.h"

#include "app/playback_frames.h"
#include "persist/snapshot_saver.h"
#include "render/draw_thread.h"

#include <ctime>

namespace qor::viewer {

void ViewerApp::takeSnapshot(std::uint8_t frames) {
    if (!permissionsOf(state).enabled(Control::TakeSnapshot)) {
        return;
    }
    // Paused, the snapshot starts with the frame shown: the device delivers
    // it once more after a seek to it, and the frames after it once resumed.
    std::optional<PausedSnapshot> paused;
    if (state.paused()) {
        paused = pausedSnapshot(readouts.shownFrame, frames);
        if (!paused) {
            return;  // no frame shown yet to start from
        }
    }
    // The drawing stage starts collecting; it reports completion with an
    // end-of-data event (updateCapture). Its result is not checked: the
    // stage logs its own errors.
    device.notify(kDrawStage, DrawThread::BeginSnapshot{frames});
    // A snapshot taken again starts a new collection: nothing to save until
    // it completes.
    state.snapshotTaken(frames);
    view.pcdForceRedraw = true;
    if (paused) {
        PlayBack::PlayTime time = readouts.shownFrame;
        time.current = paused->seekTo;
        device.set<CMD_PLAY_TIME>(time);
        if (paused->resume) {
            device.set<CMD_PLAY_PAUSE>();
        }
        updatePlayInfo(false);
    }
}

void ViewerApp::exitSnapshot() {
    device.notify(kDrawStage, DrawThread::EndSnapshot{});
    // A snapshot held after streaming stopped leaves stopped pictures, as
    // stopping would have.
    if (state.device() == DeviceStatus::Stopped || state.device() == DeviceStatus::StoppingTimeout) {
        clearPictures();
    }
    state.snapshotExited();
}

int ViewerApp::saveSnapshot(SnapshotFileFormat format, bool plyBinary) {
    SnapshotSettings s;
    s.format = format;
    s.ply_binary = plyBinary;
    s.frame_count = state.snapshotFrames();
    s.med_filt = processing.medianEnable;
    s.bil_filt = processing.bilateralEnable;
    s.fly_p_filt = processing.flyingPixelEnable;
    s.distortion = processing.distortionEnable;
    s.origin = processing.pcdCoord;
    for (std::size_t i = 0; i < 3; ++i) {
        s.offset[i] = static_cast<std::int16_t>(processing.offset[i]);
        s.rotation[i] = processing.rotation[i];
    }
    SnapshotSaver saver(paths.snapshotSpace, [] { return std::time(nullptr); });
    const int result = saver.save(paths.snapshot, s, view.deviceFormats, render.all(), device.current());
    showSaveNotice(result, "Saving snapshot is finished", "Failed to start saving snapshot");
    // Snapshot mode goes on: the same snapshot can be saved again.
    return result;
}

void ViewerApp::showSaveNotice(int result, const char* finished, const char* failed, std::string_view detail) {
    switch (result) {
    case Success:
        showNotice(NoticeKind::Attention, finished, detail);
        break;
    case NotAvailable:
        showNotice(NoticeKind::Attention, "Snapshot directory is not exist");
        break;
    case Full:
        showNotice(NoticeKind::Attention, "Snapshot target storage is full");
        break;
    default:
        showNotice(NoticeKind::Warning, failed, detail);
        break;
    }
}

std::string ViewerApp::snapshotDiscardedText(SnapshotOnStop snapshot) const {
    if (snapshot != SnapshotOnStop::Discarded) {
        return {};
    }
    return "The snapshot of " + std::to_string(state.snapshotFrames()) +
           " frames was not complete and is discarded.";
}

}  // namespace qor::viewer
