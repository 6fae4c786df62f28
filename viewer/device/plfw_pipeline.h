// DevicePipeline over the SDK's PlFw: every call goes straight through.
#pragma once

#include "device/device_pipeline.h"

#include <sorrel/plfw.h>

namespace qor::viewer {

class PlFwPipeline final : public DevicePipeline {
public:
    // As PlFw: `param` is OpInfo* (or null) for Usb and PlayBack::ConfigParam*
    // for Playback; a non-zero `result` means the pipeline is unusable.
    PlFwPipeline(CameraType type, const void* param, Result& result);
    // Destroying the PlFw shuts its pipeline down.
    ~PlFwPipeline() override = default;

    Result getCamDeviceList(std::vector<ConnDevice>& list) override;
    Result setCamProperty(unsigned short id, const void* value) override;
    Result getCamProperty(unsigned short id, void* value) override;
    Result addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id) override;
    Result wakeupPl(unsigned short devId, bool callbackMode,
                    std::function<void(unsigned short, Result)> callback) override;
    Result shutdownPl() override;
    Result startCapture() override;
    Result stopCapture() override;
    Result getEvent(unsigned short& procId, FrameData** frame, bool wait) override;
    Result releaseBuf(FrameData** frame) override;
    Result notifyEvent(unsigned short procId, unsigned char code, void* payload) override;

private:
    PlFw fw;
};

}  // namespace qor::viewer
