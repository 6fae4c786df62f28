// Texts of the playback position and of frame rates.
#pragma once

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <string>

namespace qor::viewer {

// A rate in 0.01 frame/s as "%4u.%02u" ("  29.97"), or "-------" for
// kFpsUnknown (0xFFFF, not measured).
std::string rateText(std::uint16_t rate);

struct ClockTime {
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;  // 0-59
    std::uint32_t seconds = 0;  // 0-59

    bool operator==(const ClockTime&) const = default;
};

// A frame count as time at `fps` (0.01 frame/s); all zero without a rate.
ClockTime framesToClock(std::uint32_t frames, std::uint16_t fps);

struct PlayTimeView {
    ClockTime current;
    ClockTime total;
    int progress = 0;  // percent of the recording played, 0-100
    std::string text;  // "hhhh : mm : ss / hhhh : mm : ss"
};

// Converts `time` (frames) at the current mode's rate (null: no mode) into
// `view`. The total is converted only when withTotal is set; otherwise the
// previous total is kept.
void formatPlayTime(const PlayBack::PlayTime& time, const ModeInfo* mode, bool withTotal, PlayTimeView& view);

}  // namespace qor::viewer
