// The pipeline: the library's main entry, one object per image source.
//
// Order of use: construct and check the result; optionally list devices;
// addPlProc each stage in pipeline order; wakeupPl; set properties;
// startCapture; getEvent and releaseBuf for every frame; notifyEvent to
// configure a stage; stopCapture / startCapture as often as needed;
// shutdownPl; destroy.
#pragma once

#include <sorrel/evt_thread.h>
#include <sorrel/export.h>
#include <sorrel/types.h>

#include <functional>
#include <memory>
#include <vector>

namespace qor {

class SORREL_API PlFw {
public:
    class PipeLine;

    // `param` is passed unchanged to the Camera (OpInfo* for Usb,
    // PlayBack::ConfigParam* for Playback). On a non-zero `result` every
    // later call answers InvalidState.
    PlFw(CameraType type, const void* param, Result& result);
    // Adopts a pipeline built by the library itself.
    explicit PlFw(std::unique_ptr<PipeLine> pipeline);
    // Shuts the pipeline down.
    ~PlFw();

    PlFw(const PlFw&) = delete;
    PlFw& operator=(const PlFw&) = delete;

    Result getCamDeviceList(std::vector<ConnDevice>& list);
    Result setCamProperty(unsigned short id, const void* value);
    Result getCamProperty(unsigned short id, void* value);
    // Appends a stage; the pipeline owns it from then on (`proc` is emptied).
    // `userBufSize` bytes are reserved in every frame for this stage
    // (FrameData::getUserBuf(id)). `id` receives the stage id (1, 2, ...).
    Result addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id);
    // Opens device `devId`, sizes the frame pool and starts every stage.
    // callbackMode false: frames and errors come through getEvent.
    // callbackMode true: errors go to `callback` on the stage threads and
    // frames return to the pool after the last stage.
    Result wakeupPl(unsigned short devId, bool callbackMode, std::function<void(unsigned short, Result)> callback);
    // Stops capture if it is on, shuts every stage down, closes the device
    // and empties the pool; frames still on their way are dropped.
    Result shutdownPl();
    // InvalidState while capture is on, also after the end of data or after
    // a stopCapture that failed: stop first (or shut down).
    Result startCapture();
    Result stopCapture();
    // Next frame (Success, procId 0) or error event of stage `procId`.
    // A frame received here belongs to the caller until releaseBuf.
    Result getEvent(unsigned short& procId, FrameData** frame, bool wait);
    // Hands a frame back to the pool and nulls the caller's pointer.
    Result releaseBuf(FrameData** frame);
    // Sends user event `code` to stage `procId` and returns its answer.
    Result notifyEvent(unsigned short procId, unsigned char code, void* payload);

private:
    std::unique_ptr<PipeLine> pipeline;
};

}  // namespace qor
