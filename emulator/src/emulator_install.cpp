/*
 * Routes USB platform creation to the given emulator while this object lives; each platform's
 * control and capture parts share that emulator.
 */
#include <sorrel_emulator/emulator.h>

#include "camera/usb/usb_platform.h"
#include "emu_cap.h"
#include "emu_ctrl.h"

namespace qor::emu {

EmulatorInstall::EmulatorInstall(std::shared_ptr<Emulator> emulator) {
    setUsbPlatformMaker([emulator] {
        return UsbPlatform{std::make_unique<EmuCtrl>(emulator), std::make_unique<EmuCap>(emulator)};
    });
}

EmulatorInstall::~EmulatorInstall() {
    setUsbPlatformMaker(nullptr);
}

}  // namespace qor::emu
