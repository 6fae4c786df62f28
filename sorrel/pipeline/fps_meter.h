// Frame-rate measurement of the camera stage.
//
// The rate is averaged over a cycle of frames (about half a second of the
// mode's nominal rate) and expressed in hundredths of a frame per second.
#pragma once

#include <sorrel/types.h>

#include <cstdint>

namespace qor {

class FpsMeter {
public:
    // Frames per measurement cycle for a nominal rate in 0.01 frame/s:
    // rate / 200, at least 1 (30.00 fps gives 15).
    static std::uint32_t cycleFor(std::uint16_t nominalRate);

    void setCycle(std::uint32_t frames) { cycle = frames == 0 ? 1 : frames; }
    // The next step starts a new measurement and reports "not measured".
    void reset() { restart = true; }
    // Accounts one frame captured at `now` and returns the current rate
    // (kFpsUnknown until the first cycle after a reset completes).
    std::uint16_t step(const TimeStamp& now);

private:
    std::uint32_t cycle = 15;
    bool restart = true;
    std::uint16_t rate = kFpsUnknown;
    std::uint32_t frames = 0;
    std::uint64_t sumUs = 0;  // microseconds between the frames of this cycle
    TimeStamp prev;
};

}  // namespace qor
