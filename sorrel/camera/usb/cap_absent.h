// Image capture for a platform without camera access: no stream opens.
#pragma once

#include "camera/usb/cap_base.h"

namespace qor {

class CapAbsent final : public CapBase {
public:
    ~CapAbsent() override;
    Result openDevice(unsigned short slot) override;

protected:
    Result openStream(unsigned width, unsigned height, std::uint16_t fps) override;
    Result closeStream() override;
    Result runStream() override;
    Result haltStream() override;
    unsigned framesWaiting() override;
    Result takeFrame(std::uint16_t* dst) override;
};

}  // namespace qor
