// The record stage: a pipeline stage that appends the frames passing through
// it to a recording while one is open.
//
// User events (PlFw::notifyEvent, or the typed commands Start and Stop with
// qor::notify): code 0 starts a recording (payload: a RecordStart*), code 1
// stops it. Frames are always passed on unchanged, so a recording holds the
// frames as the stages before this one left them.
// Failures while recording end the recording and are reported through the
// stage's error callback; EndOfData there means the recording completed.
#pragma once

#include <sorrel/camera.h>
#include <sorrel/evt_thread.h>
#include <sorrel/export.h>
#include <sorrel/record.h>
#include <sorrel/stage_command.h>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace qor {

// Payload of user event 0 of RecordThread.
struct RecordStart {
    std::filesystem::path target;  // existing directory
    std::uint32_t frames = 0;      // frames to record
    std::uint16_t packing = 0;     // frames per image file
    bool median = false;           // median filter already applied
    bool bilateral = false;        // bilateral filter already applied
    bool flying_pixel = false;     // flying-pixel filter already applied
    bool distortion = false;       // distortion correction already applied
};

class SORREL_API RecordThread : public EvtThread {
public:
    static constexpr unsigned char kStartEvent = 0;
    static constexpr unsigned char kStopEvent = 1;

    // The events as typed commands for qor::notify.
    // Starts a recording as the payload describes.
    using Start = StageSetting<RecordThread, kStartEvent, RecordStart>;
    // Stops the recording (none open: nothing happens).
    using Stop = StageSignal<RecordThread, kStopEvent>;

    RecordThread();

    ProcKind getKind() override { return RecordStage; }
    std::uint8_t getMaxQueuingFrames() override { return 8; }

    // Given by the pipeline when it wakes up: the camera whose properties
    // describe the recordings.
    void setCamera(std::shared_ptr<Camera> cam);
    // Directory of the recording started last (empty before the first).
    std::filesystem::path recordDirectory() const { return record.recordDirectory(); }

protected:
    bool enableFrameDrop() override { return true; }
    Result recvImage(FrameData& frame) override;
    Result recvUserEvent(unsigned char code, void* payload) override;

private:
    std::shared_ptr<Camera> camera;
    Record::Record record;
    bool recording = false;  // touched only on the stage's worker thread
};

}  // namespace qor
