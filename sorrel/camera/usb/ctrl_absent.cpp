/*
 * Supplies the native USB platform for a build without camera access. The control transport finds
 * no device and fails every control read and write. Only openDevice and closeDevice report
 * Success.
 */
#include "camera/usb/ctrl_absent.h"

#include "camera/usb/cap_absent.h"
#include "camera/usb/usb_platform.h"
#include "pipeline/log.h"

namespace qor {

UsbPlatform makeNativeUsbPlatform() {
    return UsbPlatform{std::make_unique<CtrlAbsent>(), std::make_unique<CapAbsent>()};
}

Result CtrlAbsent::getDeviceList(std::vector<ConnDevice>& list) {
    list.clear();
    SORREL_LOG("device is not found\n");
    return NotAvailable;
}

Result CtrlAbsent::openDevice(unsigned short) {
    return Success;
}

Result CtrlAbsent::openUsbDevice(unsigned short, unsigned int&) {
    SORREL_LOG("device is not found\n");
    // Closing here, though nothing was opened, leaves the failed open in the same state as an
    // explicit closeDevice call.
    closeDevice();
    return NotAvailable;
}

Result CtrlAbsent::closeDevice() {
    return Success;
}

Result CtrlAbsent::writeControl(std::uint8_t, std::uint16_t, const std::uint8_t*) {
    return Failed;
}

Result CtrlAbsent::readControl(std::uint8_t, std::uint16_t, std::uint8_t*) {
    return Failed;
}

}  // namespace qor
