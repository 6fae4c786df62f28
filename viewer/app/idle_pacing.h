// When the main loop may sleep until the next event instead of drawing.
//
// While frames arrive, or the user works the mouse, the loop draws every
// iteration. Once that stops it draws a few more frames, so that what the
// last event changed settles (hover states, popups and windows that size
// themselves over two frames), and then waits for an event (input, a window
// change) or a wake-up period, whichever comes first, so that an idle
// viewer costs next to nothing. The wake-up keeps pipeline events (errors,
// the end of a recording) and an interrupt from waiting for input.
#pragma once

#include <chrono>

namespace qor::viewer {

class IdlePacing {
public:
    // Frames drawn after the last activity before the loop may sleep.
    static constexpr int kSettleFrames = 3;
    // The longest sleep: pipeline events are taken at least this often.
    static constexpr std::chrono::milliseconds kWakePeriod{500};

    // Whether the next iteration may wait for events.
    bool mayWait() const { return settle == 0; }
    // After each iteration: `active` when frames stream, an event ended the
    // wait, or a mouse button is held.
    void iterationDone(bool active) { settle = active ? kSettleFrames : (settle > 0 ? settle - 1 : 0); }

private:
    int settle = kSettleFrames;
};

}  // namespace qor::viewer
