// Control transport for a platform without camera access: it lists no
// camera and opens none.
#pragma once

#include "camera/usb/ctrl_base.h"

namespace qor {

class CtrlAbsent final : public CtrlBase {
public:
    Result getDeviceList(std::vector<ConnDevice>& list) override;
    Result openDevice(unsigned short index) override;
    Result openUsbDevice(unsigned short index, unsigned int& captureIndex) override;
    Result closeDevice() override;

protected:
    Result writeControl(std::uint8_t selector, std::uint16_t size, const std::uint8_t* data) override;
    Result readControl(std::uint8_t selector, std::uint16_t size, std::uint8_t* data) override;
};

}  // namespace qor
