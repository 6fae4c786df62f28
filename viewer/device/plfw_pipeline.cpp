/*
 * Forwards each DevicePipeline call to the owned PlFw with the same arguments and returns its
 * Result unchanged, so the viewer's code runs the same way against the SDK or against any other
 * pipeline behind the interface.
 */
#include "device/plfw_pipeline.h"

#include <utility>

namespace qor::viewer {

// Construction failure is reported only through `result`, filled by PlFw; the constructor adds no
// check of its own.
PlFwPipeline::PlFwPipeline(CameraType type, const void* param, Result& result) : fw(type, param, result) {}

Result PlFwPipeline::getCamDeviceList(std::vector<ConnDevice>& list) { return fw.getCamDeviceList(list); }

Result PlFwPipeline::setCamProperty(unsigned short id, const void* value) { return fw.setCamProperty(id, value); }

Result PlFwPipeline::getCamProperty(unsigned short id, void* value) { return fw.getCamProperty(id, value); }

Result PlFwPipeline::addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id) {
    return fw.addPlProc(proc, userBufSize, id);
}

Result PlFwPipeline::wakeupPl(unsigned short devId, bool callbackMode,
                              std::function<void(unsigned short, Result)> callback) {
    // The callback is moved into PlFw, so this by-value copy is left empty afterwards.
    return fw.wakeupPl(devId, callbackMode, std::move(callback));
}

Result PlFwPipeline::shutdownPl() { return fw.shutdownPl(); }

Result PlFwPipeline::startCapture() { return fw.startCapture(); }

Result PlFwPipeline::stopCapture() { return fw.stopCapture(); }

// `procId` and `frame` are filled by PlFw itself; this wrapper neither reads nor changes them.
Result PlFwPipeline::getEvent(unsigned short& procId, FrameData** frame, bool wait) {
    return fw.getEvent(procId, frame, wait);
}

Result PlFwPipeline::releaseBuf(FrameData** frame) { return fw.releaseBuf(frame); }

Result PlFwPipeline::notifyEvent(unsigned short procId, unsigned char code, void* payload) {
    return fw.notifyEvent(procId, code, payload);
}

}  // namespace qor::viewer
