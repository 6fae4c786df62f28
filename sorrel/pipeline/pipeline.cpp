// Pipeline controller: waking, wiring, broadcasts, capture control and the
// application's frame and error-event queue.
#include "pipeline/pipeline.h"

#include "pipeline/frame_lease.h"
#include "pipeline/log.h"
#include "pipeline/stage_links.h"

#include <sorrel/properties.h>

#include <algorithm>

namespace qor {

namespace {
constexpr int kAckAttempts = 5;
constexpr std::uint32_t kAckTimeoutMs = 5000;
constexpr std::size_t kPoolBase = 2;       // frames for the camera stage
constexpr std::size_t kPoolAppExtra = 4;   // frames the application may hold in queue mode
constexpr std::size_t kMaxEntries = 0xFFFF;

// The property record used when the camera cannot describe itself.
CameraProperty defaultProperty() {
    CameraProperty p;
    // notifyProperty(false) falls back to this record when buildProperty fails, so every stage
    // still receives a record through resetProp; the remaining fields keep their
    // default-constructed values.
    p.mode.range.max = 0xFFFF;
    p.mode.thin_w = 1;
    p.mode.thin_h = 1;
    p.lens.sens_w = 1;
    p.lens.sens_h = 1;
    p.lens.focal_len = 1;
    p.lens.thin_w = 1;
    p.lens.thin_h = 1;
    return p;
}
}  // namespace

// result is set to Success before the Camera constructor can overwrite it. On failure the camera
// is dropped and no camera stage is created, so stages stays empty and wakeupPl and the
// camera-checking methods answer InvalidState.
PlFw::PipeLine::PipeLine(CameraType type, const void* param, Result& result)
    : rspQue(std::make_shared<MsgQue>()),
      appQue(std::make_shared<MsgQue>()),
      camType(type),
      pool(std::make_shared<FrameBuffer>()) {
    result = Success;
    camera = std::make_shared<Camera>(type, param, result);
    if (result != Success) {
        camera.reset();
        return;
    }
    createCamStage();
}

PlFw::PipeLine::PipeLine(std::shared_ptr<Camera> cam, CameraType type)
    : rspQue(std::make_shared<MsgQue>()),
      appQue(std::make_shared<MsgQue>()),
      camera(std::move(cam)),
      camType(type),
      pool(std::make_shared<FrameBuffer>()) {
    createCamStage();
}

// The destructor shuts down first, then ends the workers while the stages are whole, then retries
// the shutdown if the device is still open, and only then releases the stage list.
PlFw::PipeLine::~PipeLine() {
    if (camera) {
        shutdownPl();
    }
    // The stage list may hold the last owner of a stage. No worker may run
    // once a stage's destructor starts, or a hook would run on a half
    // destroyed object: every worker ends here, while the stages are whole,
    // including one a failed shutdown left behind.
    for (auto& entry : stages) {
        StageLifetime::endWorker(*entry.stage);
    }
    if (woken) {
        shutdownPl();  // a stage's failed shutdown kept the device open
    }
    stages.clear();
    // camStage is released last because stage entry 0 shares ownership of the same object.
    camStage.reset();
}

void PlFw::PipeLine::createCamStage() {
    camStage = std::make_shared<CamThread>(camera, camType, pool);
    // The camera stage is always entry 0, with procId 0 and no user buffer, so stages added later
    // get ids from 1 upward.
    stages.push_back(PipeLineThreads{0, camStage, 0});
}

// The total is the free frames plus the lent ones; both counts come from the pool.
std::size_t PlFw::PipeLine::poolSize() { return pool->freeCount() + pool->usedCount(); }

std::size_t PlFw::PipeLine::framesLent() { return pool->usedCount(); }

// Stages can be added only before the wake. The caller's pointer is moved into the list and then
// reset, so the pipeline becomes the only holder that addPlProc keeps. id is the stage's index:
// with the camera stage and two added stages, the next id is 3.
Result PlFw::PipeLine::addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id) {
    if (!proc) {
        SORREL_LOG("proc is nullptr\n");
        return NullPointer;
    }
    if (woken) {
        SORREL_LOG("Pipeline is already wakeup\n");
        return InvalidState;
    }
    // id is set before the full check, so a Full result still reports the clamped value 0xFFFF.
    id = static_cast<unsigned short>(std::min(stages.size(), kMaxEntries));
    if (stages.size() >= kMaxEntries) {
        SORREL_LOG("Pipeline is full\n");
        return Full;
    }
    // Once one lens stage has reported point clouds, the flag stays true; a lens stage without
    // them can still be followed by one that sets it.
    if (proc->getKind() == LensConvStage && !pcdOutput) {
        pcdOutput = pointCloudFlagOf(*proc);
    }
    stages.push_back(PipeLineThreads{id, std::move(proc), userBufSize});
    proc.reset();
    return Success;
}

Result PlFw::PipeLine::createFrameBuffer(std::size_t n) {
    // Worked example: with two added stages that queue at most 3 and 1 frames, queue mode gives 2
    // + (3+1) + (1+1) + 4 = 12 frames. Callback mode leaves out the 4 frames the application may
    // hold.
    std::size_t count = kPoolBase;
    for (std::size_t j = 1; j < n; ++j) {
        count += static_cast<std::size_t>(stages[j].stage->getMaxQueuingFrames()) + 1;
    }
    if (!callbackMode) {
        count += kPoolAppExtra;
    }
    pool->create(count);
    // Every stage with a non-zero size gets its own user buffer, keyed by its procId. A failure
    // returns Failed with the pool already created; wakeupPl's closeAll then destroys it.
    for (const auto& entry : stages) {
        if (entry.userBufSize == 0) {
            continue;
        }
        const Result r = pool->addUserBuf(entry.procId, entry.userBufSize);
        if (r != Success) {
            SORREL_LOG("Failed to add User buffer(proc:%u, size:%zu) : %d\n", entry.procId, entry.userBufSize, r);
            return Failed;
        }
    }
    return Success;
}

Result PlFw::PipeLine::createPlParam(std::size_t n, const StageCallback& appCallback) {
    StageCallback cb;
    // In queue mode a stage's error goes through notifyError into the pending list. In callback
    // mode it goes straight to the application's callback.
    if (callbackMode) {
        cb = appCallback;
    } else {
        cb = [this](unsigned short id, Result r) { notifyError(id, r); };
    }

    // Queue objects from an earlier wake are reused, new ones are added as needed, and extra ones
    // are trimmed. n is at least 1 because wakeupPl rejects an empty stage list, so n - 1 never
    // wraps.
    while (stageQues.size() < n - 1) {
        stageQues.push_back(std::make_shared<MsgQue>());
    }
    stageQues.resize(n - 1);
    // With only the camera stage there is no first queue, and the property, format and reset
    // broadcasts are skipped.
    firstQue = n >= 2 ? stageQues[0] : nullptr;
    const std::shared_ptr<MsgQue> lastOut = callbackMode ? nullptr : appQue;

    // Stage j reads stageQues[j-1] and writes stageQues[j]. For n = 3 this gives camera → q0 →
    // stage 1 → q1 → stage 2 → appQue, or no output queue in callback mode. The camera stage has
    // no input queue and no acknowledgement queue.
    for (std::size_t j = 0; j < n; ++j) {
        PipeLinePrm prm;
        prm.procId = static_cast<std::uint16_t>(j);
        prm.callback = cb;
        if (j > 0) {
            prm.inQue = stageQues[j - 1];
            prm.userQue = rspQue;
        }
        if (j == n - 1) {
            prm.nextQue = lastOut;
            // Only the last stage's output limit is fixed at 3; each other stage's limit is taken
            // from the stage after it.
            prm.nextMaxQueuing = 3;
            prm.isLast = true;
        } else {
            prm.nextQue = stageQues[j];
            prm.nextMaxQueuing = stages[j + 1].stage->getMaxQueuingFrames();
            prm.isLast = false;
        }
        stages[j].stage->setPipelinePrm(prm);
        if (stages[j].stage->getKind() == RecordStage) {
            handCameraTo(*stages[j].stage, camera);
        }
    }
    // This stage distributes the record directly with resetProp, not as a queued broadcast, so no
    // acknowledgement is awaited.
    return notifyProperty(false);
}

// buildProperty finds the current mode by id in the mode list. A Playback camera with an empty
// list gives Empty; for other camera types an empty list ends in NotAvailable. propRecord changes
// only when every query succeeded.
Result PlFw::PipeLine::buildProperty() {
    std::uint8_t modeId = 0;
    Result r = camera->getProperty(CMD_MODE, &modeId);
    if (r != Success) {
        return r;
    }
    std::vector<ModeInfo> modes;
    r = camera->getProperty(CMD_MODE_LIST, &modes);
    if (r != Success) {
        return r;
    }
    if (camType == CameraType::Playback && modes.empty()) {
        return Empty;
    }
    const auto it = std::find_if(modes.begin(), modes.end(), [modeId](const ModeInfo& m) { return m.id == modeId; });
    if (it == modes.end()) {
        SORREL_LOG("Mode ID[%u] is invalid\n", modeId);
        return NotAvailable;
    }
    CameraProperty record;
    record.mode = *it;
    if ((r = camera->getProperty(CMD_LENS_INFO, &record.lens)) != Success) {
        return r;
    }
    if ((r = camera->getProperty(CMD_FOV, &record.fov)) != Success) {
        return r;
    }
    if ((r = camera->getProperty(CMD_CAM_FILTER, &record.filters)) != Success) {
        return r;
    }
    propRecord = std::move(record);
    return Success;
}

// When there is no first queue, neither branch runs and no property is built. With broadcast, a
// build failure is returned and the previous propRecord stays in place. Without broadcast, a
// failure falls back to the defaults, and each stage, including the camera stage, gets resetProp
// until the first one fails.
Result PlFw::PipeLine::notifyProperty(bool broadcast) {
    if (!firstQue) {
        return Success;
    }
    const Result built = buildProperty();
    if (broadcast) {
        Result r = built;
        if (r == Success) {
            r = notifyMsg(firstQue, makeEvent(PropChange), &propRecord);
        }
        if (r != Success) {
            SORREL_LOG("Failed to notify property : %d\n", r);
        }
        return r;
    }
    if (built != Success) {
        propRecord = defaultProperty();
    }
    for (auto& entry : stages) {
        const Result r = entry.stage->resetProp(propRecord);
        if (r != Success) {
            SORREL_LOG("Failed to reset property\n");
            SORREL_LOG("Failed to notify property : %d\n", r);
            return r;
        }
    }
    return Success;
}

Result PlFw::PipeLine::notifyImgFmt() {
    // The pool's frames are all taken back before the resize, because frame sizes follow the new
    // formats and the point-cloud flag. startCapture calls this only while capture is off.
    Result r = camera->getProperty(CMD_IMG_FORMAT, &formats);
    if (r == Success) {
        pool->releaseForce();
        r = pool->resize(formats, pcdOutput);
    }
    if (r == Success && firstQue) {
        r = notifyMsg(firstQue, makeEvent(FormatChange), &formats);
    }
    if (r != Success) {
        SORREL_LOG("Failed to notify Image Formats : %d\n", r);
    }
    return r;
}

Result PlFw::PipeLine::notifyMsg(const std::shared_ptr<MsgQue>& que, std::uint32_t event, void* payload) {
    // ackMutex keeps a single reader on rspQue. The payload points into a member, so a late
    // acknowledgement still finds it alive.
    std::lock_guard lock(ackMutex);
    que->send(MsgData{event, payload, Success});
    // An answer to another request (one that timed out earlier) is dropped;
    // a broadcast nobody acknowledged is a time-out, never a success.
    Result outcome = Timeout;
    // An answer for another event uses up one of the 5 attempts. In the worst case the caller
    // waits about 5 × 5000 ms before the result is Timeout.
    for (int attempt = 0; attempt < kAckAttempts; ++attempt) {
        MsgData answer;
        if (rspQue->recv(answer, kAckTimeoutMs) != Success) {
            continue;
        }
        if (answer.event == event) {
            outcome = answer.result;
            break;
        }
        SORREL_LOG("Unexpected acknowledgement[%#x] while waiting for [%#x]\n", answer.event, event);
    }
    if (outcome != Success) {
        SORREL_LOG("Failed to notify event[%#x] : %d\n", eventKind(event), outcome);
    }
    return outcome;
}

// notifyError runs on stage workers. The event is queued before its notice, so receive finds one
// pending entry for each notice it reads.
void PlFw::PipeLine::notifyError(unsigned short procId, Result result) {
    std::lock_guard lock(evtMutex);
    pending.push_back(CbEvent{procId, result});
    appQue->send(MsgData{makeEvent(ErrorNotice), nullptr, Success});
}

// The application queue is drained: frames go back to the pool and error notices are counted. If
// events are kept, one notice is posted again for each notice drained. For example, draining 2
// frames and 1 notice returns both frames and re-sends 1 notice, so the pending event can still be
// read.
void PlFw::PipeLine::cleanUserQue(bool forgetEvents) {
    std::size_t notices = 0;
    MsgData msg;
    while (appQue->poll(msg) == Success) {
        if (eventKind(msg.event) == Image) {
            auto* frame = static_cast<FrameData*>(msg.payload);
            pool->releaseUsedBuf(&frame, false);
        } else if (eventKind(msg.event) == ErrorNotice) {
            ++notices;
        }
    }
    std::lock_guard lock(evtMutex);
    if (forgetEvents) {
        pending.clear();
        return;
    }
    for (std::size_t i = 0; i < notices; ++i) {
        appQue->send(MsgData{makeEvent(ErrorNotice), nullptr, Success});
    }
}

// Only image payloads are returned to the pool; every other message left in a stage queue is
// simply dropped.
void PlFw::PipeLine::cleanStageQues() {
    for (const auto& que : stageQues) {
        MsgData msg;
        while (que->poll(msg) == Success) {
            if (eventKind(msg.event) == Image) {
                auto* frame = static_cast<FrameData*>(msg.payload);
                pool->releaseUsedBuf(&frame, false);
            }
        }
    }
}

// The order is: open the device, size the pool, wire the stages, drop old events, then wake stages
// 1 and up. The camera stage is woken later by startCapture. A second wake returns Success without
// changing the mode or the callback.
Result PlFw::PipeLine::wakeupPl(unsigned short id, bool cbMode, StageCallback callback) {
    std::lock_guard lock(ctrlMutex);
    if (!camera || stages.empty()) {
        return InvalidState;
    }
    if (woken) {
        return Success;
    }
    Result r = camera->openDevice(id);
    if (r != Success) {
        SORREL_LOG("Failed to openDevice(%u) : %d\n", id, r);
        return r;
    }
    devId = id;
    callbackMode = cbMode;
    const std::size_t n = stages.size();
    r = createFrameBuffer(n);
    if (r == Success) {
        r = createPlParam(n, callback);
    }
    if (r != Success) {
        closeAll();  // leave the device closed so that a later wake can open it
        return r;
    }
    // Events from an earlier run are dropped here, including the Canceled posted by shutdownPl.
    cleanUserQue(true);

    for (std::size_t j = 1; j < n; ++j) {
        r = stages[j].stage->wakeup();
        if (r != Success) {
            SORREL_LOG("Failed to wakeup\n");
            // Every stage is shut down on this path, including the stages this loop has not woken
            // yet.
            shutdownStages();
            closeAll();
            return r;
        }
    }
    woken = true;
    return Success;
}

// The first failure stops the loop and leaves later stages running. shutdownPl then returns early
// with woken still true, and the destructor retries later.
Result PlFw::PipeLine::shutdownStages() {
    for (auto& entry : stages) {
        const Result r = entry.stage->shutdown();
        if (r != Success) {
            SORREL_LOG("Failed to shutdown(%u) : %d\n", entry.procId, r);
            return r;
        }
    }
    return Success;
}

Result PlFw::PipeLine::closeAll() {
    // The closeDevice result is what closeAll returns, but the cleanup below runs whatever that
    // result is.
    const Result r = camera->closeDevice();
    // The stage queues outlive this run and are used again at the next wake.
    // A stage's loop ends at its cancel even with messages queued (frames
    // sent after a stop that failed halfway, or just before the stop), and
    // a frame in the application queue may still wait for a reader: none of
    // them may reach anyone once the pool's frames are gone.
    cleanStageQues();
    cleanUserQue(false);
    pool->destroy();
    return r;
}

Result PlFw::PipeLine::shutdownPl() {
    // The controller mutex is recursive, so the nested stopCapture call can lock it again; that
    // call's result is ignored.
    std::lock_guard lock(ctrlMutex);
    if (!camera) {
        return InvalidState;
    }
    if (!woken) {
        return Success;
    }
    if (capturing) {
        stopCapture();
    }
    Result r = shutdownStages();
    if (r != Success) {
        return r;
    }
    r = closeAll();
    // woken is cleared even when closeAll failed, because the stages are already down.
    woken = false;
    if (!callbackMode) {
        notifyError(0, Canceled);  // releases an application blocked in getEvent
    }
    return r;
}

Result PlFw::PipeLine::startCapture() {
    std::lock_guard lock(ctrlMutex);
    if (!camera || !woken) {
        return InvalidState;
    }
    // While capture is on (also after the end of data, or after a stop that
    // failed and left the camera stage running), the stages and the
    // application hold frames: sizing the pool again would lend them twice.
    if (capturing || camStage->running()) {
        SORREL_LOG("Capture is already started\n");
        return InvalidState;
    }
    // The sequence is: property broadcast, then formats (which resize the pool), then the
    // camera-stage wake. The first failure skips the rest, and the camera stage stays asleep.
    Result r = notifyProperty(true);
    if (r == Success) {
        r = notifyImgFmt();
    }
    if (r == Success) {
        r = camStage->wakeup();
    }
    if (r == Success) {
        // capturing is set before the camera starts so that receive accepts the first frames. If
        // the camera fails, the flags are rolled back and the camera stage is shut down.
        capturing = true;
        camStage->setCapturing(true);
        r = camera->startCapture();
        if (r != Success) {
            capturing = false;
            camStage->setCapturing(false);
            camStage->shutdown();
        }
    }
    return r;
}

Result PlFw::PipeLine::stopCapture() {
    std::lock_guard lock(ctrlMutex);
    if (!camera || !woken) {
        return InvalidState;
    }
    // Turning capture off first makes receive drop frames that are still arriving. Clearing
    // awaitedMark makes a flush mark still in flight count as stale.
    capturing = false;
    camStage->setCapturing(false);
    awaitedMark = 0;
    Result r = camera->stopCapture();
    if (r == Success && firstQue) {
        r = notifyMsg(firstQue, makeEvent(Reset), nullptr);
    }
    // Any failure skips the remaining steps; a camera stage left running is what startCapture's
    // running check detects.
    if (r == Success) {
        r = camStage->shutdown();
    }
    if (r == Success) {
        cleanUserQue(false);
        pool->releaseForce();
    }
    return r;
}

Result PlFw::PipeLine::getEvent(unsigned short& procId, FrameData** frame, bool wait) {
    // Unlike the timed overload, this overload leaves procId unchanged when it rejects the call.
    if (!woken || callbackMode) {
        return InvalidState;
    }
    if (frame == nullptr) {
        return NullPointer;
    }
    bool mark = false;
    return receive(procId, frame, Wait{wait ? Wait::Forever : Wait::None}, nullptr, mark);
}

Result PlFw::PipeLine::getEvent(unsigned short& procId, FrameData** frame, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so every receive inside the call shares a single time limit.
    const Wait wait{Wait::Until, std::chrono::steady_clock::now() + timeout};
    procId = kNoStage;
    if (!woken || callbackMode) {
        return InvalidState;
    }
    if (frame == nullptr) {
        return NullPointer;
    }
    bool mark = false;
    return receive(procId, frame, wait, nullptr, mark);
}

Result PlFw::PipeLine::next(std::shared_ptr<FrameData>& lease, unsigned short& procId,
                            std::chrono::milliseconds timeout) {
    const Wait wait{Wait::Until, std::chrono::steady_clock::now() + timeout};
    lease.reset();
    procId = kNoStage;
    if (!woken || callbackMode) {
        return InvalidState;
    }
    for (;;) {
        FrameData* frame = nullptr;
        bool mark = false;
        const Result r = receive(procId, &frame, wait, &lease, mark);
        // At the end of a recording, frames the camera stage sent before it
        // may still be inside the stages: a mark sent behind them says when
        // the last has come out.
        if (r == EndOfData && procId == 0 && !mark && sendFlushMark()) {
            continue;
        }
        return r;
    }
}

bool PlFw::PipeLine::sendFlushMark() {
    std::lock_guard lock(ctrlMutex);
    if (!capturing) {
        return false;
    }
    // Marks are numbered from 1, which keeps 0 meaning none awaited. The number travels in the
    // message's pointer field, and it is recorded as awaited before the send.
    const std::uint64_t mark = ++marksSent;
    awaitedMark = mark;
    MsgData msg{makeEvent(FlushMark), reinterpret_cast<void*>(static_cast<std::uintptr_t>(mark)), Success};
    (firstQue ? firstQue : appQue)->send(msg);
    return true;
}

Result PlFw::PipeLine::receive(unsigned short& procId, FrameData** frame, const Wait& wait,
                               std::shared_ptr<FrameData>* lease, bool& markReached) {
    for (;;) {
        MsgData msg;
        Result r = Failed;
        switch (wait.kind) {
        case Wait::None: r = appQue->poll(msg); break;
        case Wait::Forever: r = appQue->recv(msg); break;
        case Wait::Until: r = appQue->recvUntil(msg, wait.deadline); break;
        }
        // Failures are mapped per wait kind: poll's Empty becomes NotAvailable, a deadline's
        // Timeout stays Timeout, and every other failure is Failed.
        if (r != Success) {
            if (wait.kind == Wait::None) {
                return r == Empty ? NotAvailable : Failed;
            }
            if (wait.kind == Wait::Until) {
                procId = kNoStage;  // the wait's own outcome, not a stage's event
                return r == Timeout ? Timeout : Failed;
            }
            return Failed;
        }
        switch (eventKind(msg.event)) {
        case Image: {
            auto* received = static_cast<FrameData*>(msg.payload);
            std::lock_guard lock(ctrlMutex);
            procId = 0;
            if (capturing) {
                // A lease is made under the controller's lock: a stop, which
                // takes every frame back, cannot come in between.
                if (lease != nullptr) {
                    *lease = makeLease(pool, received);
                }
                if (lease == nullptr || *lease) {
                    *frame = received;
                    return Success;
                }
            }
            // A frame that arrives while capture is off, or for which no lease could be made, goes
            // back to the pool and the loop continues.
            pool->releaseUsedBuf(&received, false);
            break;
        }
        case ErrorNotice: {
            std::lock_guard lock(evtMutex);
            // A notice can outlive its event when cleanUserQue cleared the pending list: a poll
            // then reports NotAvailable, and a wait keeps waiting.
            if (pending.empty()) {
                if (wait.kind == Wait::None) {
                    return NotAvailable;
                }
                break;
            }
            const CbEvent ev = pending.front();
            pending.pop_front();
            procId = ev.procId;
            return ev.result;
        }
        case FlushMark: {
            std::uint64_t expected = reinterpret_cast<std::uintptr_t>(msg.payload);
            // Only the awaited mark matches. The compare-exchange also resets it to 0, so the mark
            // ends exactly one wait, and a mark from before a stop no longer matches.
            if (expected != 0 && awaitedMark.compare_exchange_strong(expected, 0)) {
                markReached = true;
                procId = 0;
                return EndOfData;
            }
            break;  // a mark of an earlier run
        }
        default:
            break;
        }
    }
}

Result PlFw::PipeLine::releaseBuf(FrameData** frame) {
    if (frame == nullptr || *frame == nullptr) {
        return NullPointer;
    }
    if (!woken || callbackMode) {
        return InvalidState;
    }
    // The frame goes back under the controller mutex, so it cannot overlap a stop's releaseForce.
    std::lock_guard lock(ctrlMutex);
    return pool->releaseUsedBuf(frame, false);
}

Result PlFw::PipeLine::notifyEvent(unsigned short procId, unsigned char code, void* payload) {
    // Stage ids 1 to stages.size()-1 map to stageQues[procId-1]; id 0 is the camera stage, which
    // has no input queue.
    if (procId == 0 || procId >= stages.size()) {
        return InvalidArgument;
    }
    if (!woken) {
        return InvalidState;
    }
    return notifyMsg(stageQues[procId - 1], makeEvent(UserEvent, code), payload);
}

Result PlFw::PipeLine::setCamProperty(unsigned short id, const void* value) {
    std::lock_guard lock(ctrlMutex);
    if (!camera) {
        return InvalidState;
    }
    // The stage's fps count is reset before a pause request is forwarded to the camera.
    if (camType == CameraType::Playback && id == CMD_PLAY_PAUSE) {
        camStage->resetFpsCount();
    }
    const Result r = camera->setProperty(id, value);
    // A new playback target changes the properties, so the record is rebuilt and reset in every
    // stage. Before the wake there is no first queue, and this step does nothing.
    if (camType == CameraType::Playback && id == CMD_PLAY_TARGET && r == Success) {
        return notifyProperty(false);
    }
    return r;
}

Result PlFw::PipeLine::getCamProperty(unsigned short id, void* value) {
    std::lock_guard lock(ctrlMutex);
    return camera ? camera->getProperty(id, value) : InvalidState;
}

Result PlFw::PipeLine::getCamDeviceList(std::vector<ConnDevice>& list) {
    std::lock_guard lock(ctrlMutex);
    return camera ? camera->getDeviceList(list) : InvalidState;
}

}  // namespace qor
