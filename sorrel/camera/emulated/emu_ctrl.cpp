/*
 * Adapts an Emulator to the CtrlBase extension-unit transport. getDeviceList offers the emulated
 * camera as list id 0 when it is connected and its model name is in usb::kModelNames, and it
 * records that id. openUsbDevice accepts only a recorded id and sets the open flag. readControl
 * and writeControl need that flag before they pass a request to the firmware model.
 */
#include "camera/emulated/emu_ctrl.h"

#include "camera/usb/usb_identity.h"
#include "pipeline/log.h"

#include <algorithm>

namespace qor::emu {

EmuCtrl::EmuCtrl(std::shared_ptr<Emulator> emulator) : emu(std::move(emulator)) {}

Result EmuCtrl::getDeviceList(std::vector<ConnDevice>& list) {
    list.clear();
    // The map is rebuilt on every listing, so when a later listing fails, ids from an earlier list
    // are no longer accepted.
    indexMap.clear();
    const std::string& name = emu->modelName();
    const bool supported =
        std::find(usb::kModelNames.begin(), usb::kModelNames.end(), name) != usb::kModelNames.end();
    if (!emu->connected() || !supported) {
        SORREL_LOG("device is not found\n");
        return NotAvailable;
    }
    list.push_back(ConnDevice{0, name});
    indexMap[0] = 0;
    return Success;
}

Result EmuCtrl::openDevice(unsigned short) {
    return Success;
}

Result EmuCtrl::openUsbDevice(unsigned short index, unsigned int& captureIndex) {
    const auto it = indexMap.find(index);
    if (it == indexMap.end() || !emu->connected()) {
        SORREL_LOG("device is not found\n");
        // A failed open also clears an earlier open state, so controls fail until a later open
        // succeeds.
        closeDevice();
        return NotAvailable;
    }
    open = true;
    captureIndex = it->second;
    return Success;
}

Result EmuCtrl::closeDevice() {
    open = false;
    return Success;
}

// Timeout stays apart from other transfer failures. Every other status that is not Ok is logged
// with its number and becomes Failed.
Result EmuCtrl::mapStatus(XferStatus s, const char* what, std::uint8_t selector) {
    switch (s) {
    case XferStatus::Ok:
        return Success;
    case XferStatus::Timeout:
        SORREL_LOG("%s control %u timed out\n", what, selector);
        return Timeout;
    default:
        SORREL_LOG("%s control %u failed(%d)\n", what, selector, static_cast<int>(s));
        return Failed;
    }
}

Result EmuCtrl::writeControl(std::uint8_t selector, std::uint16_t size, const std::uint8_t* data) {
    if (!open || !emu->connected()) {
        return Failed;
    }
    return mapStatus(emu->firmware().setCur(selector, data, size), "write", selector);
}

Result EmuCtrl::readControl(std::uint8_t selector, std::uint16_t size, std::uint8_t* data) {
    if (!open || !emu->connected()) {
        return Failed;
    }
    return mapStatus(emu->firmware().getCur(selector, data, size), "read", selector);
}

}  // namespace qor::emu
