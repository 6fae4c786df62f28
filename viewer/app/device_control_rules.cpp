/*
 * Number and frame helpers for the device control panels, with no state of their own. parseNumber
 * underlies the normalize functions and the length field. planRecording checks a length and a
 * packing against a rate given in hundredths of a frame per second. jumpFrame and progressFrame
 * turn a time or a percentage into a frame index below the recording's length.
 */
#include "app/device_control_rules.h"

#include <algorithm>
#include <charconv>

namespace qor::viewer {

std::uint32_t parseNumber(std::string_view text) {
    // Any non-digit is rejected before parsing, so "12a", "-1" and " 5" all give 0.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Digits-only text beyond 32 bits, such as "4294967296", saturates to 0xFFFFFFFF.
    if (ec == std::errc::result_out_of_range) {
        return 0xFFFFFFFFu;
    }
    return end == text.data() + text.size() ? value : 0;
}

std::string normalizeRecordLength(std::string_view text) {
    const std::uint32_t value = parseNumber(text);
    if (value == 0) {
        return "1";
    }
    if (value == 0xFFFFFFFFu) {
        return std::to_string(value);
    }
    // The text itself is returned, so leading zeros such as "007" stay.
    return std::string(text);
}

std::string normalizeJumpHours(std::string_view text) {
    return parseNumber(text) == 0 ? "0" : std::string(text);
}

std::string normalizeJumpMinSec(std::string_view text) {
    const std::uint32_t value = parseNumber(text);
    return value >= 1 && value <= 59 ? std::string(text) : "0";
}

RecordPlan planRecording(std::uint32_t lengthSeconds, std::uint8_t packingSeconds, std::uint16_t fps) {
    RecordPlan plan;
    // Seconds x hundredths of a frame per second: 100 x the frames.
    const std::uint64_t lengthRate = std::uint64_t{lengthSeconds} * fps;
    const std::uint64_t packingRate = std::uint64_t{packingSeconds} * fps;
    if (lengthSeconds == 0) {
        plan.refusal = RecordRefusal::NoLength;
    } else if (lengthRate >= 0x6400000000ull) {  // 100 x 2^32
        plan.refusal = RecordRefusal::LengthOver;
    } else if (packingRate >= 0x640000ull) {     // 100 x 65536
        plan.refusal = RecordRefusal::PackingOver;
    } else if (lengthRate < 100) {
        plan.refusal = RecordRefusal::LengthTooShort;
    } else if (packingRate < 100) {
        plan.refusal = RecordRefusal::PackingTooShort;
    } else {
        // 10 s at 3000 (30.00 fps) gives 30000 / 100 = 300 frames; any remainder is dropped.
        plan.frames = static_cast<std::uint32_t>(lengthRate / 100);
        plan.packing = static_cast<std::uint16_t>(packingRate / 100);
    }
    return plan;
}

std::optional<std::uint32_t> jumpFrame(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                                       std::uint16_t fps, std::uint32_t total) {
    const std::uint64_t time = std::uint64_t{hours} * 3600 + std::uint64_t{minutes} * 60 + seconds;
    // 1:00:00 at 3000 gives 3600 * 3000 / 100 = 108000 frames, with fractions dropped.
    const std::uint64_t frame = time * fps / 100;
    if (frame > total) {
        return std::nullopt;
    }
    // The position is the next frame to read: the recording's length itself
    // is one past its last frame.
    if (frame == total) {
        return total == 0 ? 0 : total - 1;
    }
    return static_cast<std::uint32_t>(frame);
}

std::uint32_t progressFrame(std::uint32_t total, int percent) {
    // Percentages outside 0-100 are clamped; 50 % of 7 frames gives frame 3.
    const std::uint64_t p = static_cast<std::uint64_t>(std::clamp(percent, 0, 100));
    const std::uint64_t frame = std::uint64_t{total} * p / 100;
    if (total == 0) {
        return 0;
    }
    // 100 % of 7 frames gives 7, which is moved back to the last frame, 6.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(frame, total - 1));
}

}  // namespace qor::viewer
