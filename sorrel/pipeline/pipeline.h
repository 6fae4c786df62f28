// The pipeline controller behind PlFw.
//
// It owns the camera, the frame pool, the camera stage and the stages the
// application added; wires one queue per stage; broadcasts properties,
// formats and resets through the stages and waits for their
// acknowledgement; and carries frames and error events to the application.
//
// Locks: the controller mutex (recursive) serialises whole operations; the
// acknowledgement mutex serialises the one receiver of the acknowledgement
// queue (broadcasts and notifyEvent); the event mutex guards the pending
// error events. Order: controller, then acknowledgement. Stage workers take
// only the event mutex.
#pragma once

#include "pipeline/cam_thread.h"
#include "pipeline/frame_buffer.h"

#include <sorrel/camera.h>
#include <sorrel/plfw.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qor {

class PlFw::PipeLine {
public:
    // Creates the camera for `type`; `result` tells whether that worked.
    PipeLine(CameraType type, const void* param, Result& result);
    // Builds the pipeline around a ready camera.
    PipeLine(std::shared_ptr<Camera> camera, CameraType type);
    ~PipeLine();

    Result getCamDeviceList(std::vector<ConnDevice>& list);
    Result setCamProperty(unsigned short id, const void* value);
    Result getCamProperty(unsigned short id, void* value);
    Result addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id);
    Result wakeupPl(unsigned short devId, bool callbackMode, StageCallback callback);
    Result shutdownPl();
    Result startCapture();
    Result stopCapture();
    Result getEvent(unsigned short& procId, FrameData** frame, bool wait);
    Result getEvent(unsigned short& procId, FrameData** frame, std::chrono::milliseconds timeout);
    Result next(std::shared_ptr<FrameData>& lease, unsigned short& procId, std::chrono::milliseconds timeout);
    Result releaseBuf(FrameData** frame);
    Result notifyEvent(unsigned short procId, unsigned char code, void* payload);

    // Frames in the pool, and of those the ones lent out (for tests and
    // diagnostics).
    std::size_t poolSize();
    std::size_t framesLent();

private:
    struct PipeLineThreads {
        std::uint16_t procId;
        std::shared_ptr<EvtThread> stage;
        std::size_t userBufSize;  // bytes reserved per frame for this stage
    };
    struct CbEvent {
        std::uint16_t procId;
        Result result;
    };
    // How receive waits for an event: not at all, without a limit, or until
    // a deadline.
    struct Wait {
        enum Kind { None, Forever, Until } kind;
        std::chrono::steady_clock::time_point deadline{};
    };

    void createCamStage();
    Result createFrameBuffer(std::size_t n);
    Result createPlParam(std::size_t n, const StageCallback& appCallback);
    Result buildProperty();
    Result notifyProperty(bool broadcast);
    Result notifyImgFmt();
    Result notifyMsg(const std::shared_ptr<MsgQue>& que, std::uint32_t event, void* payload);
    void notifyError(unsigned short procId, Result result);
    // The application queue's next frame or error event. With `lease`, a
    // frame is leased before a stop could take it back. The flush mark that
    // next is waiting for ends the wait as stage 0's EndOfData, with
    // `markReached` set.
    Result receive(unsigned short& procId, FrameData** frame, const Wait& wait, std::shared_ptr<FrameData>* lease,
                   bool& markReached);
    // Sends a flush mark behind the frames inside the stages; false when
    // capture is off.
    bool sendFlushMark();
    void cleanUserQue(bool forgetEvents);
    void cleanStageQues();
    Result shutdownStages();
    Result closeAll();

    std::recursive_mutex ctrlMutex;
    std::mutex ackMutex;
    std::vector<std::shared_ptr<MsgQue>> stageQues;  // queue j-1 is stage j's input
    std::shared_ptr<MsgQue> rspQue;                  // acknowledgements
    std::shared_ptr<MsgQue> appQue;                  // frames and error notices
    std::shared_ptr<MsgQue> firstQue;                // stage 1's input, or none
    std::vector<PipeLineThreads> stages;             // entry 0 is the camera stage
    std::shared_ptr<CamThread> camStage;
    std::shared_ptr<Camera> camera;
    CameraType camType;
    std::uint16_t devId = 0;
    std::shared_ptr<FrameBuffer> pool;
    bool capturing = false;  // under the controller mutex
    std::mutex evtMutex;
    std::deque<CbEvent> pending;  // under evtMutex
    std::atomic<bool> callbackMode{false};
    std::atomic<bool> woken{false};
    bool pcdOutput = false;
    // The flush mark next waits for (0: none), and the last one sent.
    std::atomic<std::uint64_t> awaitedMark{0};
    std::uint64_t marksSent = 0;  // under the controller mutex
    // Broadcast payloads: they must outlive a late acknowledgement.
    CameraProperty propRecord;
    ImageFormats formats{};
};

}  // namespace qor
