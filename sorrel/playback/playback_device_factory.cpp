// The playback device is not built into this version of the library yet:
// asking for it reports that no such device is available.
#include "camera/device_factory.h"

#include "pipeline/log.h"

namespace qor {

std::unique_ptr<CameraBase> makePlaybackDevice(const void*, Result& result) {
    SORREL_LOG("Playback support is not available\n");
    result = NotAvailable;
    return nullptr;
}

}  // namespace qor
