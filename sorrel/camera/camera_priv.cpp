// Camera facade implementation: state table and lock order.
#include "camera/camera_priv.h"

#include "camera/device_factory.h"
#include "pipeline/log.h"

#include <cstring>

namespace qor {

// result is written here only on failure paths or by the factories. USB options are optional:
// param is copied byte for byte into a zeroed OpInfo, so a non-null param must point to at least
// sizeof(OpInfo) bytes.
Camera::CameraPriv::CameraPriv(CameraType type, const void* param, Result& result) {
    switch (type) {
    case CameraType::Usb: {
        OpInfo opInfo{};
        if (param != nullptr) {
            std::memcpy(&opInfo, param, sizeof(opInfo));
        }
        // The USB device is given this object's propMutex.
        device = makeUsbDevice(opInfo, propMutex, result);
        if (result != Success) {
            device.reset();
        }
        break;
    }
    case CameraType::Playback:
        if (param == nullptr) {
            result = NullPointer;
            break;
        }
        // Playback has no default, so it needs param.
        device = makePlaybackDevice(param, result);
        if (result != Success) {
            device.reset();
        }
        break;
    default:
        SORREL_LOG("Invalid CameraType=%d\n", static_cast<int>(type));
        result = OutOfRange;
        break;
    }
}

Camera::CameraPriv::CameraPriv(std::unique_ptr<CameraBase> dev) : device(std::move(dev)) {}

// Because closeDevice stops a running capture first, destroying a capturing camera still ends in
// Closed when the device calls succeed.
Camera::CameraPriv::~CameraPriv() {
    closeDevice();
}

Result Camera::CameraPriv::openDevice(unsigned short index) {
    // State changes are made with both mutexes held, so no property call or capture-side lock
    // holder sees a half-made transition.
    std::lock_guard devLock(devMutex);  // always device first, then property
    std::lock_guard propLock(propMutex);
    if (!device || state != Closed) {
        return InvalidState;
    }
    const Result r = device->openDevice(index);
    if (r == Success) {
        state = Opened;
    }
    return r;
}

Result Camera::CameraPriv::closeDevice() {
    std::lock_guard devLock(devMutex);  // always device first, then property
    std::lock_guard propLock(propMutex);
    if (!device) {
        return InvalidState;
    }
    switch (state) {
    case Closed:
        // Closing a device that is already closed succeeds and does nothing.
        return Success;
    case Capturing:
        stopCapture();  // its result does not stop the close
        [[fallthrough]];
    case Opened: {
        const Result r = device->closeDevice();
        // If the device fails to close, the state is left unchanged and the close can be tried
        // again.
        if (r == Success) {
            state = Closed;
        }
        return r;
    }
    default:
        return InvalidState;
    }
}

Result Camera::CameraPriv::startCapture() {
    std::lock_guard devLock(devMutex);  // always device first, then property
    std::lock_guard propLock(propMutex);
    if (!device) {
        return InvalidState;
    }
    switch (state) {
    case Closed:
        SORREL_LOG("Not Opened\n");
        return InvalidState;
    case Opened: {
        const Result r = device->startCapture();
        if (r == Success) {
            state = Capturing;
        }
        return r;
    }
    case Capturing:
        // Starting while already capturing succeeds without calling the device; stopCapture treats
        // Opened the same way.
        return Success;
    default:
        return InvalidState;
    }
}

Result Camera::CameraPriv::stopCapture() {
    std::lock_guard devLock(devMutex);  // always device first, then property
    std::lock_guard propLock(propMutex);
    if (!device) {
        return InvalidState;
    }
    switch (state) {
    case Closed:
        SORREL_LOG("Not Opened\n");
        return InvalidState;
    case Opened:
        return Success;
    case Capturing: {
        const Result r = device->stopCapture();
        if (r == Success) {
            state = Opened;
        }
        return r;
    }
    default:
        return InvalidState;
    }
}

Result Camera::CameraPriv::getDeviceList(std::vector<ConnDevice>& list) {
    std::lock_guard devLock(devMutex);  // always device first, then property
    std::lock_guard propLock(propMutex);
    if (!device) {
        return InvalidState;
    }
    return device->getDeviceList(list);
}

Result Camera::CameraPriv::getProperty(unsigned short id, void* value) {
    // Takes only propMutex, so property calls do not wait behind devMutex held by capture or
    // cancel.
    std::lock_guard lock(propMutex);
    if (!device) {
        return InvalidState;
    }
    // The state is read once and passed on, so the device's capture rules judge the same value
    // that was checked here.
    const CamState s = state;
    if (s != Opened && s != Capturing) {
        SORREL_LOG("Not Opened\n");
        return InvalidState;
    }
    return device->getProperty(id, s, value);
}

Result Camera::CameraPriv::setProperty(unsigned short id, const void* value) {
    std::lock_guard lock(propMutex);
    if (!device) {
        return InvalidState;
    }
    const CamState s = state;
    if (s != Opened && s != Capturing) {
        SORREL_LOG("Not Opened\n");
        return InvalidState;
    }
    return device->setProperty(id, s, value);
}

Result Camera::CameraPriv::capture(Frame& frame, bool wait) {
    if (!device) {
        return InvalidState;
    }
    const CamState s = state;
    if (s != Opened && s != Capturing) {
        SORREL_LOG("Not Opened\n");
        return InvalidState;
    }
    // No lock is taken here; devMutex is handed to the device's capture together with the wait
    // flag.
    return device->capture(frame, devMutex, wait);
}

Result Camera::CameraPriv::cancel() {
    // Only devMutex is taken, not propMutex.
    std::lock_guard lock(devMutex);
    if (!device) {
        return InvalidState;
    }
    const CamState s = state;
    if (s != Opened && s != Capturing) {
        return InvalidState;
    }
    return device->cancel();
}

}  // namespace qor
