// The USB camera is not built into this version of the library yet: asking
// for it reports that no such device is available.
#include "camera/device_factory.h"

#include "pipeline/log.h"

namespace qor {

std::unique_ptr<CameraBase> makeUsbDevice(const OpInfo&, std::recursive_mutex&, Result& result) {
    SORREL_LOG("USB camera support is not available\n");
    result = NotAvailable;
    return nullptr;
}

}  // namespace qor
