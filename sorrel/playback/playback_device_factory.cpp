// Builds the playback device behind a Camera of type Playback.
#include "camera/device_factory.h"

#include "playback/playback_device.h"

namespace qor {

std::unique_ptr<CameraBase> makePlaybackDevice(const void* param, Result& result) {
    result = Success;
    return std::make_unique<PlayBack::PlayBack>(*static_cast<const PlayBack::ConfigParam*>(param));
}

}  // namespace qor
