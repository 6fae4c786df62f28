// One image source of the viewer, as the viewer uses it.
//
// The operations are exactly those of qor::PlFw that the viewer calls, with
// the same meaning, results and ownership rules: a frame received from
// getEvent belongs to the caller until releaseBuf; payloads of notifyEvent
// belong to the caller and are valid for the call. PlFwPipeline puts a real
// PlFw behind it; tests put scripted pipelines behind it, so that every
// event the viewer reacts to can be produced on demand.
#pragma once

#include <sorrel/evt_thread.h>
#include <sorrel/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qor::viewer {

class DevicePipeline {
public:
    virtual ~DevicePipeline() = default;

    virtual Result getCamDeviceList(std::vector<ConnDevice>& list) = 0;
    virtual Result setCamProperty(unsigned short id, const void* value) = 0;
    virtual Result getCamProperty(unsigned short id, void* value) = 0;
    // The pipeline owns the stage from then on (`proc` is emptied).
    virtual Result addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id) = 0;
    virtual Result wakeupPl(unsigned short devId, bool callbackMode,
                            std::function<void(unsigned short, Result)> callback) = 0;
    virtual Result shutdownPl() = 0;
    virtual Result startCapture() = 0;
    virtual Result stopCapture() = 0;
    virtual Result getEvent(unsigned short& procId, FrameData** frame, bool wait) = 0;
    virtual Result releaseBuf(FrameData** frame) = 0;
    virtual Result notifyEvent(unsigned short procId, unsigned char code, void* payload) = 0;
};

}  // namespace qor::viewer
