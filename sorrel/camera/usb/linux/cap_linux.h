// Image capture over V4L2: the camera's raw stream through the V4L2 kit.
#pragma once

#include "camera/usb/cap_base.h"
#include "camera/usb/linux/sys_api.h"
#include "camera/usb/linux/v4l2_kit.h"

#include <string>

namespace qor {

class CapLinux final : public CapBase {
public:
    explicit CapLinux(SysApi& sys = SysApi::real(), std::string devRoot = "/dev");
    ~CapLinux() override;

    // `slot` is the video node number N of /dev/videoN.
    Result openDevice(unsigned short slot) override;
    Result closeDevice() override;

protected:
    Result openStream(unsigned width, unsigned height, std::uint16_t fps) override;
    Result closeStream() override;
    Result runStream() override;
    Result haltStream() override;
    unsigned framesWaiting() override;
    Result takeFrame(std::uint16_t* dst) override;

private:
    std::string dev;
    std::string path;  // empty while no device is selected
    V4l2Kit kit;
};

}  // namespace qor
