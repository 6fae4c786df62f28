// Frame-exact playback: the frame counter, stepping one frame while paused,
// the jumps to the first and last frame, what the end of a recording does
// and a snapshot taken while paused.
//
// Everything works from the play time of the frame shown, the play_time of
// the last frame that reached the viewer: its `current` is the position
// after that frame was read, so the frame shown has index current - 1 and
// `current` is its number counted from 1. The playback device, paused,
// delivers exactly one frame (the one at the new position) after each seek,
// so a step is a seek to the neighbour of the frame shown. The device's own
// position may be ahead of the frame shown (frames on their way when the
// pause came, frames a busy stage dropped), which is why the steps are not
// relative jumps from it.
#pragma once

#include <sorrel/properties.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qor::viewer {

// "frame 123 / 450": the number of the frame shown (0 while none is) and
// the frames of the recording.
std::string frameCounterText(const PlayBack::PlayTime& shown);

enum class FrameStep { Back, Forward };

// The position to seek to (CMD_PLAY_TIME) so that the frame before or after
// the one shown is delivered. At the first and the last frame nothing,
// unless `loop` wraps to the other end. Nothing while no frame is shown or
// the recording is empty.
std::optional<std::uint32_t> stepTarget(const PlayBack::PlayTime& shown, FrameStep step, bool loop);

// The positions of the first and the last frame (Home and End); nothing for
// an empty recording.
std::optional<std::uint32_t> firstFrame(const PlayBack::PlayTime& time);
std::optional<std::uint32_t> lastFrame(const PlayBack::PlayTime& time);

// What the viewer does when the playback reports the end of the recording.
struct EndOfRecording {
    // The last frame stays on screen: the drawing stage keeps its pictures
    // through the stop (DrawThread::keepPictures) and the viewer does not
    // clear them.
    bool keepPictures = true;
    // Play again from the first frame (stop and start the pipeline) instead
    // of stopping with the notice "Reached End of record file".
    bool restart = false;
};

EndOfRecording endOfRecording(bool loop);

// "Take Snapshot" while paused: the snapshot starts with the frame shown.
// After the drawing stage began collecting, a seek to `seekTo` makes the
// paused device deliver that frame once more; a snapshot of one frame is
// then complete, one of more frames needs playback resumed (`resume`) so
// that the frames after it arrive.
struct PausedSnapshot {
    std::uint32_t seekTo = 0;
    bool resume = false;
};

// Nothing while no frame is shown (nothing to start from) or `frames` is 0.
std::optional<PausedSnapshot> pausedSnapshot(const PlayBack::PlayTime& shown, std::uint8_t frames);

}  // namespace qor::viewer
