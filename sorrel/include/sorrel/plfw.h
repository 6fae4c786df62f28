// The pipeline: the library's main entry, one object per image source.
//
// Order of use: construct and check the result; optionally list devices;
// addPlProc each stage in pipeline order; wakeupPl; set properties;
// startCapture; getEvent and releaseBuf for every frame (or next, whose
// leases hand frames back themselves); notifyEvent to configure a stage;
// stopCapture / startCapture as often as needed; shutdownPl; destroy.
//
// Typed forms of the property and stage-event calls: <sorrel/property_types.h>
// (qor::get, qor::set) and <sorrel/stage_command.h> (qor::notify, addStage).
//
// Stage lifetime: the pipeline holds every stage added to it for as long as
// a worker of that stage may run, and before it lets a stage go (when the
// PlFw is destroyed) it has ended and joined the stage's worker, even one
// that a failed shutdown left behind. A stage's destructor therefore never
// runs while one of its hooks does, whoever holds the stage last.
#pragma once

#include <sorrel/evt_thread.h>
#include <sorrel/export.h>
#include <sorrel/frame_lease.h>
#include <sorrel/types.h>

#include <chrono>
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
    // As above, waiting at most `timeout` (measured on a monotonic clock
    // from the call; 0: no wait). When it passes without an event the
    // result is Timeout with procId kNoStage, which no stage has, so that it
    // is told apart from a Timeout event of a stage. InvalidState,
    // NullPointer and Failed also come with kNoStage. The wait holds no lock
    // of the pipeline: other threads may stop, shut down or set properties
    // meanwhile, and shutdownPl ends it with Canceled from stage 0. It may
    // end a little after the deadline while another thread is in the middle
    // of a controller operation (a broadcast), since a frame is handed over
    // under the controller's lock.
    Result getEvent(unsigned short& procId, FrameData** frame, std::chrono::milliseconds timeout);
    // The next frame as a lease (Success, procId 0), or an event, waiting
    // at most `timeout` as getEvent does (same results, same kNoStage).
    // The lease hands the frame back by itself (see FrameLease); `frame`
    // hands back whatever it held before the call first. Unlike getEvent,
    // stage 0's EndOfData comes only after the frames that were still
    // inside the stages when the recording ended: next passes them on
    // first. Queue mode only (callback mode: InvalidState).
    Result next(FrameLease& frame, unsigned short& procId, std::chrono::milliseconds timeout);
    // Hands a frame back to the pool and nulls the caller's pointer.
    Result releaseBuf(FrameData** frame);
    // Sends user event `code` to stage `procId` and returns its answer.
    Result notifyEvent(unsigned short procId, unsigned char code, void* payload);

private:
    std::unique_ptr<PipeLine> pipeline;
};

}  // namespace qor
