// Builds the USB camera over this platform's control transport and capture,
// or over the pair an installed maker supplies.
#include "camera/device_factory.h"

#include "camera/usb/qor_es_usb.h"
#include "camera/usb/usb_platform.h"

#include <mutex>

namespace qor {

namespace {
std::mutex makerMutex;
UsbPlatformMaker installedMaker;
}  // namespace

UsbPlatformMaker setUsbPlatformMaker(UsbPlatformMaker maker) {
    std::lock_guard lock(makerMutex);
    UsbPlatformMaker previous = std::move(installedMaker);
    installedMaker = std::move(maker);
    return previous;
}

UsbPlatform makeUsbPlatform() {
    UsbPlatformMaker maker;
    {
        std::lock_guard lock(makerMutex);
        maker = installedMaker;
    }
    if (maker) {
        return maker();
    }
    return makeNativeUsbPlatform();
}

std::unique_ptr<CameraBase> makeUsbDevice(const OpInfo& opInfo, std::recursive_mutex& propertyMutex, Result& result) {
    UsbPlatform platform = makeUsbPlatform();
    return std::make_unique<QorEsUsb>(opInfo, &propertyMutex, std::move(platform.control),
                                      std::move(platform.capture), result);
}

}  // namespace qor
