/*
 * Formats playback numbers for display: a rate in hundredths of a frame/s as text, and a frame
 * count as hours, minutes and seconds at such a rate. formatPlayTime passes the mode's rate to
 * framesToClock for the position and optionally the total. It then builds the percent and the
 * clock-pair text from both clocks.
 */
#include "app/play_info.h"

#include <cstdio>

namespace qor::viewer {

std::string rateText(std::uint16_t rate) {
    if (rate == kFpsUnknown) {
        return "-------";
    }
    char text[16];
    // rate / 100 and rate % 100 split the hundredths; 6000 gives "  60.00".
    std::snprintf(text, sizeof(text), "%4u.%02u", static_cast<unsigned>(rate / 100), static_cast<unsigned>(rate % 100));
    return text;
}

ClockTime framesToClock(std::uint32_t frames, std::uint16_t fps) {
    // A mode without a rate (0) cannot convert frames into time.
    if (fps == 0) {
        return {};
    }
    // fps is in hundredths, so seconds = frames * 100 / fps, rounded down, with 64 bits so frames
    // * 100 cannot overflow. Example: 9000 frames at 3000 (30.00 fps) give 300 s, shown as 0:5:0.
    const std::uint64_t seconds = static_cast<std::uint64_t>(frames) * 100u / fps;
    return {static_cast<std::uint32_t>(seconds / 3600u), static_cast<std::uint32_t>(seconds / 60u % 60u),
            static_cast<std::uint32_t>(seconds % 60u)};
}

void formatPlayTime(const PlayBack::PlayTime& time, const ModeInfo* mode, bool withTotal, PlayTimeView& view) {
    const std::uint16_t fps = mode != nullptr ? mode->fps : 0;
    view.current = framesToClock(time.current, fps);
    if (withTotal) {
        view.total = framesToClock(time.total, fps);
    }
    // Total 0 gives 0 instead of dividing by zero. The 64-bit product keeps current * 100 from
    // overflowing.
    view.progress = time.total == 0 ? 0 : static_cast<int>(static_cast<std::uint64_t>(time.current) * 100u / time.total);
    char text[64];
    // The total printed is view.total as it stands, so without withTotal the text shows the
    // previous total.
    std::snprintf(text, sizeof(text), "%4u : %2u : %2u / %4u : %2u : %2u", view.current.hours, view.current.minutes,
                  view.current.seconds, view.total.hours, view.total.minutes, view.total.seconds);
    view.text = text;
}

}  // namespace qor::viewer
