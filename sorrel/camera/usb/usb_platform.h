// The control transport and capture a new USB camera is built over.
//
// By default they are this platform's own. A replacement (a camera
// emulator, a test double) can be installed for the whole process; cameras
// created afterwards use it, cameras already created keep theirs.
#pragma once

#include "camera/usb/cap_base.h"
#include "camera/usb/ctrl_base.h"

#include <functional>
#include <memory>

namespace qor {

struct UsbPlatform {
    std::unique_ptr<CtrlBase> control;
    std::unique_ptr<CapBase> capture;
};

using UsbPlatformMaker = std::function<UsbPlatform()>;

// Installs `maker` (empty: the platform's own pair) and returns the one it replaces.
UsbPlatformMaker setUsbPlatformMaker(UsbPlatformMaker maker);
// A transport and capture from the installed maker, or the platform's own.
UsbPlatform makeUsbPlatform();
// This platform's own pair (defined next to the platform's sources).
UsbPlatform makeNativeUsbPlatform();

}  // namespace qor
