// Builds the USB camera over this platform's control transport and capture.
#include "camera/device_factory.h"

#include "camera/usb/cap_absent.h"
#include "camera/usb/ctrl_absent.h"
#include "camera/usb/qor_es_usb.h"

namespace qor {

std::unique_ptr<CameraBase> makeUsbDevice(const OpInfo& opInfo, std::recursive_mutex& propertyMutex, Result& result) {
    return std::make_unique<QorEsUsb>(opInfo, &propertyMutex, std::make_unique<CtrlAbsent>(),
                                      std::make_unique<CapAbsent>(), result);
}

}  // namespace qor
