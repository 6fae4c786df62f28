// When the main loop may sleep until the next event instead of drawing.
//
// While frames arrive, or the user works the mouse, the loop runs every
// iteration. Once that stops it goes on for a short while, so that what the
// last event changed settles (hover states, popups and windows that size
// themselves over two frames, the fade of a modal window's backdrop), and
// then waits for an event (input, a window change, a picture of the
// point-cloud view) or a wake-up period, whichever comes first, so that an
// idle viewer costs next to nothing. The wake-up keeps pipeline events
// (errors, the end of a recording) and an interrupt from waiting for input.
#pragma once

#include <chrono>

namespace qor::viewer {

class IdlePacing {
public:
    using Clock = std::chrono::steady_clock;

    // How long the loop runs on after the last activity, and at least how
    // many iterations.
    static constexpr std::chrono::milliseconds kSettleTime{250};
    static constexpr int kSettleFrames = 3;
    // The longest sleep: pipeline events are taken at least this often.
    static constexpr std::chrono::milliseconds kWakePeriod{500};

    // Whether the iteration starting at `now` may wait for events.
    bool mayWait(Clock::time_point now) const { return settleFrames == 0 && now >= settleUntil; }
    // After each iteration, ending at `now`: `active` when frames stream, an
    // event ended the wait, or a mouse button is held.
    void iterationDone(bool active, Clock::time_point now) {
        if (active) {
            settleFrames = kSettleFrames;
            settleUntil = now + kSettleTime;
        } else if (settleFrames > 0) {
            --settleFrames;
        }
    }

private:
    int settleFrames = kSettleFrames;
    Clock::time_point settleUntil{};
};

}  // namespace qor::viewer
