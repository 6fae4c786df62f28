#include "pipeline/fps_meter.h"

#include <algorithm>

namespace qor {

std::uint32_t FpsMeter::cycleFor(std::uint16_t nominalRate) {
    return std::max<std::uint32_t>(nominalRate / 200u, 1u);
}

std::uint16_t FpsMeter::step(const TimeStamp& now) {
    if (restart) {
        restart = false;
        rate = kFpsUnknown;
        frames = 0;
        sumUs = 0;
    } else {
        std::int64_t sec = now.tv_sec - prev.tv_sec;
        std::int64_t nsec = static_cast<std::int64_t>(now.tv_nsec) - prev.tv_nsec;
        if (nsec < 0) {
            --sec;
            nsec += 1000000000;
        }
        const std::int64_t us = sec * 1000000 + nsec / 1000;
        sumUs += us > 0 ? static_cast<std::uint64_t>(us) : 0;
        if (++frames >= cycle) {
            const std::uint64_t perFrame = sumUs / cycle;
            if (perFrame != 0) {
                // Rates above 655.34 fps do not fit the 16-bit field (0xFFFF
                // means "not measured"); they are reported as the largest value.
                rate = static_cast<std::uint16_t>(std::min<std::uint64_t>(100000000u / perFrame, 0xFFFE));
            }
            frames = 0;
            sumUs = 0;
        }
    }
    prev = now;
    return rate;
}

}  // namespace qor
