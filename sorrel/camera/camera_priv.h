// The camera facade's implementation: the device, its state and the two
// locks (device first, then property).
#pragma once

#include <sorrel/camera.h>
#include <sorrel/camera_base.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace qor {

class Camera::CameraPriv {
public:
    // Creates the device for `type`; `result` tells whether that worked.
    CameraPriv(CameraType type, const void* param, Result& result);
    // Adopts a ready device (a device the application or a test built).
    explicit CameraPriv(std::unique_ptr<CameraBase> device);
    ~CameraPriv();

    Result openDevice(unsigned short index);
    Result closeDevice();
    Result startCapture();
    Result stopCapture();
    Result capture(Frame& frame, bool wait);
    Result cancel();
    Result getProperty(unsigned short id, void* value);
    Result setProperty(unsigned short id, const void* value);
    Result getDeviceList(std::vector<ConnDevice>& list);

    bool hasDevice() const { return device != nullptr; }

private:
    std::recursive_mutex devMutex;
    std::recursive_mutex propMutex;
    std::unique_ptr<CameraBase> device;
    // Written under both locks; read by capture() without any lock.
    std::atomic<CamState> state{Closed};
};

}  // namespace qor
