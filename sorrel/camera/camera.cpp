// Camera facade: forwards to its implementation.
#include <sorrel/camera.h>

#include "camera/camera_priv.h"

namespace qor {

// Failure is reported through result rather than by throwing: result starts as Success, and if
// CameraPriv leaves anything else there, priv is released, so every method below then answers
// InvalidState (getDeviceList answers NotAvailable).
Camera::Camera(CameraType type, const void* param, Result& result) {
    result = Success;
    priv = std::make_unique<CameraPriv>(type, param, result);
    if (result != Success) {
        priv.reset();
    }
}

// Takes over an implementation that is already built; a null p behaves like a failed construction.
Camera::Camera(std::unique_ptr<CameraPriv> p) : priv(std::move(p)) {}

Camera::~Camera() = default;  // CameraPriv's destructor closes the device

Result Camera::openDevice(unsigned short index) { return priv ? priv->openDevice(index) : InvalidState; }
Result Camera::closeDevice() { return priv ? priv->closeDevice() : InvalidState; }
Result Camera::startCapture() { return priv ? priv->startCapture() : InvalidState; }
Result Camera::stopCapture() { return priv ? priv->stopCapture() : InvalidState; }
Result Camera::capture(Frame& frame, bool wait) { return priv ? priv->capture(frame, wait) : InvalidState; }
Result Camera::cancel() { return priv ? priv->cancel() : InvalidState; }

Result Camera::getProperty(unsigned short id, void* value) {
    return priv ? priv->getProperty(id, value) : InvalidState;
}

Result Camera::setProperty(unsigned short id, const void* value) {
    return priv ? priv->setProperty(id, value) : InvalidState;
}

// With no implementation, this answers NotAvailable instead of the InvalidState the other
// forwarders give.
Result Camera::getDeviceList(std::vector<ConnDevice>& list) {
    return priv ? priv->getDeviceList(list) : NotAvailable;
}

}  // namespace qor
