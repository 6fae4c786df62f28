#include <sorrel/emulated_camera.h>

#include "camera/emulated/emulator.h"

namespace qor {

// The emulated camera in its default configuration and its installation as
// the USB platform of new cameras.
struct EmulatedCamera::Selection {
    std::shared_ptr<emu::Emulator> camera = std::make_shared<emu::Emulator>();
    emu::EmulatorInstall install{camera};
};

EmulatedCamera::EmulatedCamera() : selection(std::make_unique<Selection>()) {}

EmulatedCamera::~EmulatedCamera() = default;

}  // namespace qor
