// Extension-unit transport to an emulated camera.
#pragma once

#include "camera/usb/ctrl_base.h"

#include "camera/emulated/emulator.h"

#include <memory>
#include <unordered_map>

namespace qor::emu {

class EmuCtrl final : public CtrlBase {
public:
    explicit EmuCtrl(std::shared_ptr<Emulator> emulator);

    // Lists the emulated camera when it is connected and carries a
    // supported model name.
    Result getDeviceList(std::vector<ConnDevice>& list) override;
    Result openDevice(unsigned short index) override;
    // `index` must come from the last getDeviceList; the capture index is 0.
    Result openUsbDevice(unsigned short index, unsigned int& captureIndex) override;
    Result closeDevice() override;

protected:
    Result writeControl(std::uint8_t selector, std::uint16_t size, const std::uint8_t* data) override;
    Result readControl(std::uint8_t selector, std::uint16_t size, std::uint8_t* data) override;

private:
    Result mapStatus(XferStatus s, const char* what, std::uint8_t selector);

    std::shared_ptr<Emulator> emu;
    std::unordered_map<unsigned short, unsigned int> indexMap;  // list id -> capture index
    bool open = false;
};

}  // namespace qor::emu
