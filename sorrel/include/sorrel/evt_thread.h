// Base class of every pipeline stage.
//
// A stage owns one worker thread that runs a message loop over its input
// queue: it hands each message to a virtual hook, forwards it down the
// pipeline and drops frames when it or its successor falls behind.
// Applications derive their own stages from EvtThread and override the hooks.
//
// Lifetime: a stage is handed to a pipeline as a shared pointer
// (PlFw::addPlProc), and the pipeline ends and joins its worker before it
// lets the stage go, so a derived stage needs nothing in its destructor for
// the sake of the worker: its hooks may use its members freely. Only a stage
// woken by hand (wakeup() outside any pipeline) must be shut down by whoever
// woke it before it is destroyed.
#pragma once

#include <sorrel/export.h>
#include <sorrel/msg_que.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace qor {

// Where a stage reports errors: (stage id, result).
using StageCallback = std::function<void(unsigned short, Result)>;

// The wiring of one stage, built by the pipeline controller.
struct PipeLinePrm {
    std::uint16_t procId = 0;               // 0 camera stage, 1, 2, ... in addition order
    std::shared_ptr<MsgQue> inQue;          // own input (none for the camera stage)
    std::shared_ptr<MsgQue> userQue;        // controller's acknowledgement queue
    std::shared_ptr<MsgQue> nextQue;        // next stage's input, the application queue, or none
    std::uint8_t nextMaxQueuing = 3;        // next stage's getMaxQueuingFrames(); 3 for the last
    StageCallback callback;                 // error reports
    bool isLast = false;                    // the stage is the last of the pipeline
};

class SORREL_API EvtThread {
public:
    EvtThread();
    // A worker still running here belongs to a stage woken by hand and never
    // shut down (a pipeline always ends it first): it is logged, stopped and
    // waited for, but the derived part is already gone by then.
    virtual ~EvtThread();

    EvtThread(const EvtThread&) = delete;
    EvtThread& operator=(const EvtThread&) = delete;

    virtual ProcKind getKind();
    // Starts the worker and waits (at most 1000 ms) for its answer.
    virtual Result wakeup();
    // Ends the loop and waits (at most 1000 ms) for the worker's answer.
    virtual Result shutdown();
    // The most frames this stage wants queued at its input (0 means 3).
    virtual std::uint8_t getMaxQueuingFrames();

    void setPipelinePrm(const PipeLinePrm& prm);

    // Runs recvChgProp on the caller's thread.
    Result resetProp(const CameraProperty& prop);

protected:
    virtual bool enableFrameDrop();
    virtual Result exeBefore();
    virtual void execute();
    virtual Result exeAfter();
    virtual Result recvChgProp(const CameraProperty& prop);
    virtual Result recvChgFmt(const ImageFormats& formats);
    virtual Result recvImage(FrameData& frame);
    virtual void recvReset();
    virtual Result recvUserEvent(unsigned char code, void* payload);

    // Forwards a message: a frame (isFrame) to nextQue or back to the pool;
    // anything else to userQue when last, else to nextQue.
    void notifyNextPl(MsgData& msg, bool isFrame);
    // Reports a result through the error callback.
    void notifyStatus(Result result);
    // Sends when the queue exists.
    static void sendQue(const std::shared_ptr<MsgQue>& que, MsgData& msg);
    // Hands a frame back to its pool.
    static void releaseFrame(FrameData* frame);
    // Sets bit 0 of frm_err in every plane and in the point cloud.
    static void addDroppedFrame(FrameData* frame);
    // shutdown(), then waits for a worker that a failed shutdown left behind.
    // The pipeline does this before it lets a stage go; a stage has no need
    // to call it from its destructor.
    void stopWorker();
    // Waits for a worker that a failed shutdown left behind, if any.
    void joinStray();
    // Whether the worker is running.
    bool isAwake() const { return worker != nullptr; }
    // Makes a running loop end; used when a wake answer came too late.
    // The default cancels the input queue.
    virtual void interruptLoop();

    std::uint16_t procId = 0;
    std::shared_ptr<MsgQue> inQue;
    std::shared_ptr<MsgQue> userQue;
    std::shared_ptr<MsgQue> nextQue;
    StageCallback callback;
    bool isLast = false;
    std::uint8_t selfMax = 3;   // own getMaxQueuingFrames(), 0 replaced by 3
    std::uint8_t nextMax = 3;   // PipeLinePrm::nextMaxQueuing
    bool dropping = false;      // in the frame-dropping state

private:
    friend struct StageLifetime;  // the pipeline's access to stopWorker
    struct ThreadArg;
    static void thrdMain(ThreadArg* arg);
    bool checkDelaySelf(FrameData* frame, std::size_t lowSelf, std::size_t lowNext);
    bool checkDelayNext(FrameData* frame);
    void drainHandshakeQueues();

    MsgQue cmdQue;  // wake and shutdown requests to the worker
    MsgQue rspQue;  // the worker's answers
    std::unique_ptr<std::thread> worker;
    // A worker whose shutdown failed: left to finish alone, joined before
    // the next wake and before the stage is destroyed.
    std::unique_ptr<std::thread> stray;
    bool waitProp = true;  // frames are discarded until a PropChange
};

}  // namespace qor
