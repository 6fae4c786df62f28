// Record stage: start and stop events, frames appended while recording.
#include <sorrel/record_thread.h>

#include "pipeline/log.h"

namespace qor {

RecordThread::RecordThread() = default;

// The camera is only stored here; it is handed to the recorder as a raw pointer on each start
// event, so it must outlive any recording started after this call.
void RecordThread::setCamera(std::shared_ptr<Camera> cam) {
    camera = std::move(cam);
}

// While not recording, frames are skipped with Success. A failed recFrame ends the recording: the
// flag is cleared and the recording closed, so later frames are skipped until the next start
// event, and the recFrame error is still returned.
Result RecordThread::recvImage(FrameData& frame) {
    if (!recording) {
        return Success;
    }
    const Result r = record.recFrame(frame);
    if (r != Success) {
        recording = false;
        record.closeRec();
    }
    return r;
}

Result RecordThread::recvUserEvent(unsigned char code, void* payload) {
    switch (code) {
    case kStartEvent: {
        if (payload == nullptr) {
            SORREL_LOG("Invalid argument\n");
            return InvalidArgument;
        }
        // The payload is only checked for null and is then read as a RecordStart.
        const auto& start = *static_cast<const RecordStart*>(payload);
        Record::ConfigParam param;
        param.target = start.target;
        param.save_frames = start.frames;
        param.packing_frames = start.packing;
        param.camera = camera.get();
        param.cam_dist = start.distortion;
        param.cam_med_filt = start.median;
        param.cam_bil_filt = start.bilateral;
        param.cam_fly_p_filt = start.flying_pixel;
        // Recording begins only if openRec succeeds; on failure its error is returned and frames
        // stay skipped.
        const Result r = record.openRec(param);
        if (r == Success) {
            recording = true;
        }
        return r;
    }
    case kStopEvent:
        // The flag is cleared before closing, so frames stop being recorded even if closeRec
        // fails.
        recording = false;
        return record.closeRec();
    default:
        SORREL_LOG("Unknown event : %u\n", code);
        return InvalidArgument;
    }
}

}  // namespace qor
