/*
 * Linux capture backend. makeNativeUsbPlatform pairs the uvcvideo control transport with this
 * capture. The capture turns a slot into a /dev/videoN path and passes each stream call to one
 * V4l2Kit. openDevice only records the path and openStream opens it, so openDevice must come
 * first. The kit's listener calls frameArrived from the kit's stream thread each time a frame is
 * queued.
 */
#include "camera/usb/linux/cap_linux.h"

#include "camera/usb/linux/ctrl_linux.h"
#include "camera/usb/usb_platform.h"
#include "pipeline/log.h"

namespace qor {

UsbPlatform makeNativeUsbPlatform() {
    return UsbPlatform{std::make_unique<CtrlLinux>(), std::make_unique<CapLinux>()};
}

CapLinux::CapLinux(SysApi& sys, std::string devRoot) : dev(std::move(devRoot)), kit(sys) {
    kit.setListener([this] { frameArrived(); });
}

CapLinux::~CapLinux() {
    shutdownStream();
    kit.setListener(nullptr);
}

Result CapLinux::openDevice(unsigned short slot) {
    path = dev + "/video" + std::to_string(slot);
    return Success;
}

Result CapLinux::closeDevice() {
    const Result r = CapBase::closeDevice();
    if (r == Success) {
        path.clear();
    }
    return r;
}

Result CapLinux::openStream(unsigned width, unsigned height, std::uint16_t fps) {
    if (path.empty()) {
        SORREL_LOG("No video device selected\n");
        return Failed;
    }
    const Result r = kit.open(path, width, height, fps);
    if (r != Success) {
        SORREL_LOG("Failed to open %s (w:%u, h:%u)\n", path.c_str(), width, height);
        return Failed;
    }
    return Success;
}

Result CapLinux::closeStream() { return kit.close(); }
Result CapLinux::runStream() { return kit.run(); }
Result CapLinux::haltStream() { return kit.stop(); }
unsigned CapLinux::framesWaiting() { return kit.waiting(); }
// NotAvailable means no received frame is waiting; a null dst drops the oldest frame without
// copying it.
Result CapLinux::takeFrame(std::uint16_t* dst) { return kit.take(dst) ? Success : NotAvailable; }

}  // namespace qor
