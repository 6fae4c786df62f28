// PlFw: a thin facade over its PipeLine.
#include <sorrel/plfw.h>

#include "pipeline/pipeline.h"

namespace qor {

PlFw::PlFw(CameraType type, const void* param, Result& result) {
    // result starts as Success so that only the PipeLine constructor can report a failure. On
    // failure the PipeLine is dropped, and every method of PlFw then answers InvalidState.
    result = Success;
    pipeline = std::make_unique<PipeLine>(type, param, result);
    if (result != Success) {
        pipeline.reset();
    }
}

// A null PipeLine gives the same InvalidState behaviour as a failed construction.
PlFw::PlFw(std::unique_ptr<PipeLine> p) : pipeline(std::move(p)) {}

PlFw::~PlFw() = default;  // PipeLine's destructor shuts the pipeline down

Result PlFw::getCamDeviceList(std::vector<ConnDevice>& list) {
    return pipeline ? pipeline->getCamDeviceList(list) : InvalidState;
}

Result PlFw::setCamProperty(unsigned short id, const void* value) {
    return pipeline ? pipeline->setCamProperty(id, value) : InvalidState;
}

Result PlFw::getCamProperty(unsigned short id, void* value) {
    return pipeline ? pipeline->getCamProperty(id, value) : InvalidState;
}

Result PlFw::addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id) {
    return pipeline ? pipeline->addPlProc(proc, userBufSize, id) : InvalidState;
}

Result PlFw::wakeupPl(unsigned short devId, bool callbackMode, std::function<void(unsigned short, Result)> callback) {
    return pipeline ? pipeline->wakeupPl(devId, callbackMode, std::move(callback)) : InvalidState;
}

Result PlFw::shutdownPl() { return pipeline ? pipeline->shutdownPl() : InvalidState; }
Result PlFw::startCapture() { return pipeline ? pipeline->startCapture() : InvalidState; }
Result PlFw::stopCapture() { return pipeline ? pipeline->stopCapture() : InvalidState; }

Result PlFw::getEvent(unsigned short& procId, FrameData** frame, bool wait) {
    return pipeline ? pipeline->getEvent(procId, frame, wait) : InvalidState;
}

Result PlFw::getEvent(unsigned short& procId, FrameData** frame, std::chrono::milliseconds timeout) {
    if (!pipeline) {
        // procId is set to kNoStage here, matching what PipeLine's timed getEvent does before its
        // own checks.
        procId = kNoStage;
        return InvalidState;
    }
    return pipeline->getEvent(procId, frame, timeout);
}

Result PlFw::next(FrameLease& frame, unsigned short& procId, std::chrono::milliseconds timeout) {
    // The caller's lease is cleared before anything else, so every return leaves either no lease
    // or the new one.
    frame.reset();
    if (!pipeline) {
        procId = kNoStage;
        return InvalidState;
    }
    std::shared_ptr<FrameData> leased;
    const Result r = pipeline->next(leased, procId, timeout);
    // The shared frame is wrapped even when next failed; on failure PipeLine::next leaves it
    // empty.
    frame = FrameLease(std::move(leased));
    return r;
}

Result PlFw::releaseBuf(FrameData** frame) { return pipeline ? pipeline->releaseBuf(frame) : InvalidState; }

Result PlFw::notifyEvent(unsigned short procId, unsigned char code, void* payload) {
    return pipeline ? pipeline->notifyEvent(procId, code, payload) : InvalidState;
}

}  // namespace qor
