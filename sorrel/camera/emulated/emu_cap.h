// Image capture from an emulated camera's stream.
#pragma once

#include "camera/usb/cap_base.h"

#include "camera/emulated/emulator.h"

#include <memory>

namespace qor::emu {

class EmuCap final : public CapBase {
public:
    explicit EmuCap(std::shared_ptr<Emulator> emulator);
    ~EmuCap() override;

    // Capture index 0 is the emulated camera.
    Result openDevice(unsigned short slot) override;

protected:
    Result openStream(unsigned width, unsigned height, std::uint16_t fps) override;
    Result closeStream() override;
    Result runStream() override;
    Result haltStream() override;
    unsigned framesWaiting() override;
    Result takeFrame(std::uint16_t* dst) override;

private:
    std::shared_ptr<Emulator> emu;
    unsigned width = 0;
    unsigned height = 0;
};

}  // namespace qor::emu
