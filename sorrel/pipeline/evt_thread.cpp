// Stage base: worker thread, wake/shutdown handshake, message loop and the
// frame-drop rule.
#include <sorrel/evt_thread.h>

#include "pipeline/frame_data_internal.h"
#include "pipeline/log.h"

#include <algorithm>

namespace qor {

namespace {
// Bounds each handshake wait on both sides; a wait that runs out counts as failure and
// MsgQue::recv logs it.
constexpr std::uint32_t kHandshakeTimeoutMs = 1000;
// Code 0 both starts the worker and, as the second command it reads, asks it to end; the worker's
// first read accepts only code 0.
constexpr std::uint32_t kWakeRequest = makeEvent(UserEvent, 0);
// Code 1 marks the worker's final answer, so shutdown() can tell it apart from a late wake answer,
// which echoes code 0.
constexpr std::uint32_t kShutdownAnswer = makeEvent(UserEvent, 1);
}  // namespace

// The worker's start argument; lives on the stack of wakeup(), which stays
// blocked until the worker has answered (or has ended).
struct EvtThread::ThreadArg {
    MsgQue* cmdQue;
    MsgQue* rspQue;
    EvtThread* stage;
};

EvtThread::EvtThread() = default;

EvtThread::~EvtThread() {
    if (worker) {
        SORREL_LOG("Stage destroyed while its worker runs: shut it down first\n");
    }
    // Shuts down a running worker, then joins any stray one, waiting for it without a time limit.
    stopWorker();
}

ProcKind EvtThread::getKind() { return OtherStage; }

std::uint8_t EvtThread::getMaxQueuingFrames() { return 3; }

bool EvtThread::enableFrameDrop() { return true; }

Result EvtThread::exeBefore() { return Success; }

Result EvtThread::exeAfter() { return Success; }

Result EvtThread::recvChgProp(const CameraProperty&) { return Success; }

Result EvtThread::recvChgFmt(const ImageFormats&) { return Success; }

Result EvtThread::recvImage(FrameData&) { return Success; }

void EvtThread::recvReset() {}

Result EvtThread::recvUserEvent(unsigned char, void*) { return Success; }

void EvtThread::setPipelinePrm(const PipeLinePrm& prm) {
    procId = prm.procId;
    inQue = prm.inQue;
    userQue = prm.userQue;
    nextQue = prm.nextQue;
    callback = prm.callback;
    isLast = prm.isLast;
    const std::uint8_t own = getMaxQueuingFrames();
    selfMax = own == 0 ? 3 : own;
    nextMax = prm.nextMaxQueuing;
}

// Calls the handler directly on the caller's thread, not through the stage's queue.
Result EvtThread::resetProp(const CameraProperty& prop) { return recvChgProp(prop); }

// Removes every message and cancel token an earlier worker left, so the next handshake cannot read
// a stale answer or request.
void EvtThread::drainHandshakeQueues() {
    MsgData stale;
    while (cmdQue.poll(stale) == Success) {
    }
    while (rspQue.poll(stale) == Success) {
    }
    cmdQue.resetCancel();
    rspQue.resetCancel();
}

// Joins without a time limit, then drains, because the stray worker may have sent a late answer or
// left a request unread.
void EvtThread::joinStray() {
    if (stray) {
        stray->join();
        stray.reset();
        drainHandshakeQueues();
    }
}

Result EvtThread::wakeup() {
    if (worker) {
        return Success;
    }
    // A worker left behind by a failed shutdown must be gone before a new
    // one shares the queues with it.
    joinStray();
    dropping = false;
    ThreadArg arg{&cmdQue, &rspQue, this};
    // The worker starts at once and blocks on cmdQue for the request below, for at most the
    // handshake timeout.
    worker = std::make_unique<std::thread>(&EvtThread::thrdMain, &arg);
    MsgData request{kWakeRequest, nullptr, Success};
    cmdQue.send(request);

    MsgData answer;
    const Result r = rspQue.recv(answer, kHandshakeTimeoutMs);
    if (r != Success) {
        SORREL_LOG("Failed to Recv : %d\n", r);
        // The worker may still answer late and enter its loop; nothing would
        // end it there. Cancel the loop and queue a shutdown request so that
        // it runs to its end whenever it gets that far, then wait for it.
        interruptLoop();
        MsgData stop{kWakeRequest, nullptr, Success};
        cmdQue.send(stop);
        // The join returns once the worker has read this request, or has ended after a failed
        // exeBefore() or its own timeout; the drain then removes its late answer or the unread
        // request.
        worker->join();
        worker.reset();
        drainHandshakeQueues();
        // The worker may end without taking the token from interruptLoop(); clearing it keeps the
        // next loop from ending at its first receive.
        if (inQue) {
            inQue->resetCancel();
        }
        return r;
    }
    if (answer.result != Success) {
        SORREL_LOG("Failed to wakeup : %d\n", answer.result);
        worker->join();
        worker.reset();
        return answer.result;
    }
    return Success;
}

void EvtThread::thrdMain(ThreadArg* arg) {
    MsgQue* cmd = arg->cmdQue;
    MsgQue* rsp = arg->rspQue;
    EvtThread* self = arg->stage;
    // `arg` must not be touched after the first answer: wakeup() may return.

    MsgData msg;
    if (cmd->recv(msg, kHandshakeTimeoutMs) != Success) {
        SORREL_LOG("[%d] Failed to wakeup\n", self->getKind());
        return;
    }
    if (eventCode(msg.event) != 0) {
        return;
    }
    msg.result = self->exeBefore();
    const Result before = msg.result;
    rsp->send(msg);
    // On failure the worker ends without running the loop or exeAfter(), and wakeup() joins it.
    if (before != Success) {
        return;
    }
    self->execute();
    const Result after = self->exeAfter();

    // If the loop ended by itself rather than through shutdown(), no request may come; after the
    // timeout the worker ends unanswered.
    if (cmd->recv(msg, kHandshakeTimeoutMs) != Success) {
        SORREL_LOG("[%d] Failed to shutdown\n", self->getKind());
        return;
    }
    MsgData answer{kShutdownAnswer, nullptr, after};
    rsp->send(answer);
}

Result EvtThread::shutdown() {
    if (!worker) {
        return Success;
    }
    // Canceling inQue ends execute() at its next receive, even while it blocks on an empty queue.
    if (inQue) {
        inQue->cancel();
    }
    MsgData request{kWakeRequest, nullptr, Success};
    cmdQue.send(request);

    Result outcome = Success;
    MsgData answer;
    const Result r = rspQue.recv(answer, kHandshakeTimeoutMs);
    if (r != Success) {
        SORREL_LOG("Failed to receive shutdown event : %d\n", r);
        outcome = Failed;
    } else if (eventCode(answer.event) != 1) {
        SORREL_LOG("Failed to shutdown : %u\n", answer.event);
        outcome = Failed;
    } else if (answer.result != Success) {
        SORREL_LOG("Failed to shutdown : %d\n", answer.result);
        outcome = answer.result;
    }

    // A proper final answer means the worker has only its return left, so it is joined here.
    if (outcome == Success) {
        worker->join();
        if (inQue) {
            inQue->resetCancel();  // the loop may have ended before it took the token
        }
    } else {
        // Left to finish alone; joined before the next wake or destruction.
        stray = std::move(worker);
    }
    worker.reset();
    return outcome;
}

void EvtThread::interruptLoop() {
    if (inQue) {
        inQue->cancel();
    }
}

void EvtThread::stopWorker() {
    shutdown();
    joinStray();
}

void EvtThread::sendQue(const std::shared_ptr<MsgQue>& que, MsgData& msg) {
    if (que) {
        que->send(msg);
    }
}

// Frames never reach userQue: with no next stage a frame goes back to its pool, while other
// messages leave the last stage through userQue.
void EvtThread::notifyNextPl(MsgData& msg, bool isFrame) {
    if (isFrame) {
        if (nextQue) {
            nextQue->send(msg);
        } else {
            releaseFrame(static_cast<FrameData*>(msg.payload));
        }
        return;
    }
    sendQue(isLast ? userQue : nextQue, msg);
}

void EvtThread::notifyStatus(Result result) {
    if (callback) {
        callback(procId, result);
    }
}

void EvtThread::releaseFrame(FrameData* frame) {
    if (frame) {
        static_cast<FrameDataInternal*>(frame)->release();
    }
}

// Marks the first frame kept after a run of drops, on every plane and on the point cloud, so
// consumers can tell that frames were lost before it.
void EvtThread::addDroppedFrame(FrameData* frame) {
    for (auto& plane : frame->img) {
        plane.info.frm_err |= kFrmErrLost;
    }
    frame->pcd.info.frm_err |= kFrmErrLost;
}

// Drops with hysteresis. Outside a run, a frame is dropped once more than selfMax messages wait in
// inQue, which starts a run. Inside a run, frames keep being dropped while more than lowSelf wait
// here or more than lowNext wait downstream. With selfMax 12 and nextMax 9, a run starts at 13
// waiting and ends once at most 4 wait here and at most 3 in nextQue. The counts include every
// queued message, not only frames.
bool EvtThread::checkDelaySelf(FrameData* frame, std::size_t lowSelf, std::size_t lowNext) {
    const std::size_t waiting = inQue ? inQue->getQueNum() : 0;
    if (dropping) {
        const std::size_t nextWaiting = nextQue ? nextQue->getQueNum() : 0;
        if (waiting > lowSelf || nextWaiting > lowNext) {
            releaseFrame(frame);
            return true;
        }
    } else if (waiting > selfMax) {
        releaseFrame(frame);
        dropping = true;
        return true;
    }
    return false;
}

// Checked after recvImage(): the processed frame is released instead of forwarded, and a drop run
// starts.
bool EvtThread::checkDelayNext(FrameData* frame) {
    if (nextQue && nextQue->getQueNum() > nextMax) {
        releaseFrame(frame);
        dropping = true;
        return true;
    }
    return false;
}

void EvtThread::execute() {
    const bool frameDrop = enableFrameDrop();
    // The floor is 3: selfMax 3 gives lowSelf 3, and selfMax 12 gives 4.
    const std::size_t lowSelf = std::max<std::size_t>(selfMax / 3, 3);
    const std::size_t lowNext = std::max<std::size_t>(nextMax / 3, 3);

    for (;;) {
        MsgData msg;
        const Result r = inQue ? inQue->recv(msg) : Canceled;
        if (r == Canceled) {
            return;
        }
        if (r != Success) {
            SORREL_LOG("Failed to receive : %d\n", r);
            return;
        }
        switch (eventKind(msg.event)) {
        case PropChange: {
            const Result h = recvChgProp(*static_cast<const CameraProperty*>(msg.payload));
            if (h != Success) {
                msg.result = h;
            }
            notifyNextPl(msg, false);
            waitProp = false;
            break;
        }
        case FormatChange: {
            const Result h = recvChgFmt(*static_cast<const ImageFormats*>(msg.payload));
            if (h != Success) {
                msg.result = h;
            }
            notifyNextPl(msg, false);
            break;
        }
        case Image: {
            auto* frame = static_cast<FrameData*>(msg.payload);
            // Between a Reset and the next property change, images go back to the pool
            // unprocessed.
            if (waitProp) {
                releaseFrame(frame);
                break;
            }
            if (frameDrop && checkDelaySelf(frame, lowSelf, lowNext)) {
                break;
            }
            // Reaching here with dropping set means the run has just ended, so this is the first
            // frame kept after it.
            if (dropping) {
                addDroppedFrame(frame);
                dropping = false;
            }
            const Result h = recvImage(*frame);
            if (h != Success) {
                notifyStatus(h);
            }
            if (frameDrop && checkDelayNext(frame)) {
                break;
            }
            notifyNextPl(msg, true);
            break;
        }
        case Reset:
            recvReset();
            notifyNextPl(msg, false);
            waitProp = true;
            break;
        case FlushMark:
            // Behind the frames sent before it, wherever they go.
            sendQue(nextQue, msg);
            break;
        case UserEvent: {
            // The handler sees only the event's code; its result goes back to the application on
            // userQue, not downstream.
            const Result h = recvUserEvent(eventCode(msg.event), msg.payload);
            if (h != Success) {
                msg.result = h;
            }
            sendQue(userQue, msg);
            break;
        }
        default:
            SORREL_LOG("[proc:%u] Unknown Event : %u\n", procId, msg.event);
            break;
        }
    }
}

}  // namespace qor
