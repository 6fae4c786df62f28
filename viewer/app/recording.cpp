// Recordings: the record status, and the start of a recording from the
// "Record" controls (the record stage gets the directory, the frame counts
// at the current mode's rate and what the stages before it applied).
#include "app/viewer_app.h"

#include "app/device_control_rules.h"

#include <sorrel/record_thread.h>

namespace qor::viewer {

void ViewerApp::setRecordStatus(RecordStatus recordStatus) {
    if (recordStatus == RecordStatus::Recording && state.snapshotMode()) {
        exitSnapshot();
    }
    state.recordStatusChanged(recordStatus);
}

void ViewerApp::stopRecord() {
    if (device.notify(kRecordStage, RecordThread::Stop{}) != Success) {
        showNotice(NoticeKind::Warning, "Failed to stop recording");
    }
    setRecordStatus(RecordStatus::Stopped);
}

void ViewerApp::startRecord(std::uint32_t seconds) {
    if (paths.record.empty()) {
        showNotice(NoticeKind::Attention, "Record directory is not exist");
        return;
    }
    if (seconds == 0) {
        showNotice(NoticeKind::Attention, "Record Length must over 0 sec");
        return;
    }
    const ModeInfo* current = currentMode();
    if (current == nullptr) {
        // Without a mode there is no frame rate to count frames with.
        showNotice(NoticeKind::Attention, "Motion Mode is unknown");
        return;
    }
    const RecordPlan plan = planRecording(seconds, paths.recordPacking, current->fps);
    switch (plan.refusal) {
    case RecordRefusal::None:
        break;
    case RecordRefusal::NoLength:  // checked above
        return;
    case RecordRefusal::LengthOver:
        showNotice(NoticeKind::Attention, "Record Length is over");
        return;
    case RecordRefusal::PackingOver:
        showNotice(NoticeKind::Attention, "Record Packing size is over");
        return;
    case RecordRefusal::LengthTooShort:
        showNotice(NoticeKind::Attention, "Record Length is shorter than one frame");
        return;
    case RecordRefusal::PackingTooShort:
        showNotice(NoticeKind::Attention, "Record Packing size is shorter than one frame");
        return;
    }

    RecordStart start;
    start.target = paths.record;
    start.frames = plan.frames;
    start.packing = plan.packing;
    start.median = processing.medianEnable;
    start.bilateral = processing.bilateralEnable;
    start.flying_pixel = processing.flyingPixelEnable;
    start.distortion = processing.distortionEnable;
    switch (device.notify(kRecordStage, RecordThread::Start{start})) {
    case Success:
        setRecordStatus(RecordStatus::Recording);
        break;
    case InvalidArgument:
        // The recorder's answer when a directory of this second already exists.
        showNotice(NoticeKind::Attention, "Record target is already exist (retry later)");
        break;
    case NotAvailable:
        showNotice(NoticeKind::Attention, "Record directory is not exist");
        break;
    case Full:
        state.recordStatusChanged(RecordStatus::DiskFull);
        showNotice(NoticeKind::Attention, "Record target storage is full");
        break;
    default:
        showNotice(NoticeKind::Warning, "Failed to start recording");
        break;
    }
}

}  // namespace qor::viewer
