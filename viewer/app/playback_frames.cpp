/*
 * Turns the play time of the frame shown into the counter text and into positions to seek to for
 * single steps, Home/End and a paused snapshot. shownIndex is the common rule: it maps `current`,
 * counted from 1, to a zero-based index clamped to the last frame. It gives nothing when current
 * or total is 0, so its callers refuse while no frame is shown.
 */
#include "app/playback_frames.h"

#include <cstdio>

namespace qor::viewer {

namespace {

// Index of the frame shown, when one is: the frame read last before the
// position reached `current`.
std::optional<std::uint32_t> shownIndex(const PlayBack::PlayTime& shown) {
    if (shown.current == 0 || shown.total == 0) {
        return std::nullopt;
    }
    // Example: current 5 of 450 gives index 4; current 460 with total 450 is clamped to 449.
    return (shown.current <= shown.total ? shown.current : shown.total) - 1;
}

}  // namespace

std::string frameCounterText(const PlayBack::PlayTime& shown) {
    char text[48];
    std::snprintf(text, sizeof text, "frame %u / %u", static_cast<unsigned>(shown.current),
                  static_cast<unsigned>(shown.total));
    return text;
}

std::optional<std::uint32_t> stepTarget(const PlayBack::PlayTime& shown, FrameStep step, bool loop) {
    const auto index = shownIndex(shown);
    if (!index) {
        return std::nullopt;
    }
    // total is above 0 here, since shownIndex refused 0. With total 450, last is 449, and stepping
    // forward from 449 gives 0 with loop and nothing without.
    const std::uint32_t last = shown.total - 1;
    if (step == FrameStep::Forward) {
        if (*index < last) {
            return *index + 1;
        }
        return loop ? std::optional<std::uint32_t>(0) : std::nullopt;
    }
    if (*index > 0) {
        return *index - 1;
    }
    return loop ? std::optional<std::uint32_t>(last) : std::nullopt;
}

std::optional<std::uint32_t> firstFrame(const PlayBack::PlayTime& time) {
    return time.total == 0 ? std::nullopt : std::optional<std::uint32_t>(0);
}

std::optional<std::uint32_t> lastFrame(const PlayBack::PlayTime& time) {
    return time.total == 0 ? std::nullopt : std::optional<std::uint32_t>(time.total - 1);
}

EndOfRecording endOfRecording(bool loop) {
    EndOfRecording plan;
    // Only restart depends on loop; keepPictures keeps its default true.
    plan.restart = loop;
    return plan;
}

std::optional<PausedSnapshot> pausedSnapshot(const PlayBack::PlayTime& shown, std::uint8_t frames) {
    const auto index = shownIndex(shown);
    if (!index || frames == 0) {
        return std::nullopt;
    }
    // Example: index 9 with frames 3 gives seek 9 with resume; frames 1 gives seek 9 without
    // resume.
    return PausedSnapshot{*index, frames > 1};
}

}  // namespace qor::viewer
