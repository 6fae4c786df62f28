// Construction of the concrete devices behind a Camera. Each device family
// provides its own definition next to its sources, so that the facade needs
// only the CameraBase interface.
#pragma once

#include <sorrel/camera_base.h>
#include <sorrel/types.h>

#include <memory>
#include <mutex>

namespace qor {

// The USB time-of-flight camera. `propertyMutex` is the facade's property
// lock, which the device's background thread takes for its reads.
std::unique_ptr<CameraBase> makeUsbDevice(const OpInfo& opInfo, std::recursive_mutex& propertyMutex, Result& result);

// The playback device; `param` is a PlayBack::ConfigParam and is not null.
std::unique_ptr<CameraBase> makePlaybackDevice(const void* param, Result& result);

}  // namespace qor
