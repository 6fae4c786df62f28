// The camera facade: the one object through which a pipeline talks to a
// video source (the USB camera or a recording). It keeps the camera state,
// serialises calls with a device and a property lock (always taken in that
// order) and refuses calls that do not fit the state.
#pragma once

#include <sorrel/export.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <memory>
#include <vector>

namespace qor {

class SORREL_API Camera {
public:
    class CameraPriv;

    // Usb: `param` is an OpInfo* or null. Playback: `param` is a
    // PlayBack::ConfigParam* and must not be null. On a non-zero `result`
    // every later call answers InvalidState (getDeviceList: NotAvailable).
    Camera(CameraType type, const void* param, Result& result);
    // Adopts an implementation built by the library itself.
    explicit Camera(std::unique_ptr<CameraPriv> priv);
    // Closes the device first.
    ~Camera();

    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    Result openDevice(unsigned short index);
    Result closeDevice();
    Result startCapture();
    Result stopCapture();
    // Fills `frame`; takes no facade lock so that cancel/stop can get in.
    Result capture(Frame& frame, bool wait);
    Result cancel();
    Result getProperty(unsigned short id, void* value);
    Result setProperty(unsigned short id, const void* value);
    Result getDeviceList(std::vector<ConnDevice>& list);

private:
    std::unique_ptr<CameraPriv> priv;
};

}  // namespace qor
