// Extension-unit transport over the Linux uvcvideo driver.
//
// Cameras are found under /sys/class/video4linux: a video capture node
// (device_caps with V4L2_CAP_VIDEO_CAPTURE; the metadata node of the same
// camera is skipped) whose USB device's product string is exactly one of
// the model names and whose idVendor/idProduct are the build's ids. The list
// names each camera's USB device by its sysfs name (the bus-port path) and
// its "serial" attribute. The
// extension unit's id comes from the USB configuration descriptors (the
// unit whose GUID is the build's). Controls are written and read with
// UVCIOC_CTRL_QUERY (SET_CUR, GET_CUR); at open GET_LEN confirms each
// selector's size.
#pragma once

#include "camera/usb/ctrl_base.h"
#include "camera/usb/linux/sys_api.h"

#include <string>
#include <unordered_map>

namespace qor {

// Result for an errno of a failed driver call: time-outs and a busy device
// give Timeout, everything else Failed. (EINTR is retried, never mapped.)
Result resultFromErrno(int err);

class CtrlLinux final : public CtrlBase {
public:
    explicit CtrlLinux(SysApi& sys = SysApi::real(), std::string sysfsRoot = "/sys/class/video4linux",
                       std::string devRoot = "/dev");
    ~CtrlLinux() override;

    Result getDeviceList(std::vector<ConnDevice>& list) override;
    Result openDevice(unsigned short index) override;
    // `captureIndex` receives the video node number N of /dev/videoN.
    Result openUsbDevice(unsigned short index, unsigned int& captureIndex) override;
    Result closeDevice() override;

protected:
    Result writeControl(std::uint8_t selector, std::uint16_t size, const std::uint8_t* data) override;
    Result readControl(std::uint8_t selector, std::uint16_t size, std::uint8_t* data) override;

private:
    struct Entry {
        unsigned int node = 0;    // N of /dev/videoN
        std::string usbDevice;    // sysfs directory of the USB device
    };

    Result query(std::uint8_t selector, std::uint8_t request, std::uint16_t size, std::uint8_t* data);
    bool isCaptureNode(unsigned int node);
    Result openUnit(const Entry& entry);

    SysApi& sys;
    std::string sysfs;
    std::string dev;
    std::unordered_map<unsigned short, Entry> indexMap;  // rebuilt by getDeviceList
    int fd = -1;
    std::uint8_t unitId = 0;
};

}  // namespace qor
