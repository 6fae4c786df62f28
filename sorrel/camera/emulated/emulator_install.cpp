/*
 * Installs a USB platform maker that builds an EmuCtrl and an EmuCap sharing one Emulator, and
 * restores the replaced maker on destruction.
 */
#include "camera/emulated/emulator.h"

#include "camera/emulated/emu_cap.h"
#include "camera/emulated/emu_ctrl.h"
#include "camera/usb/usb_platform.h"

namespace qor::emu {

EmulatorInstall::EmulatorInstall(std::shared_ptr<Emulator> emulator) {
    previous = setUsbPlatformMaker([emulator] {
        return UsbPlatform{std::make_unique<EmuCtrl>(emulator), std::make_unique<EmuCap>(emulator)};
    });
}

EmulatorInstall::~EmulatorInstall() {
    setUsbPlatformMaker(std::move(previous));
}

}  // namespace qor::emu
