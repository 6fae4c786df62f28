// The stop request of the camera stage's loop.
//
// The loop ends either at the camera's Canceled, while it waits inside a
// capture, or at this request, while it is anywhere else (waiting for a free
// frame, for one). The camera's cancel is sent only while the loop is inside
// a capture, and a cancel that reaches the device just after that capture
// has returned is taken by one more capture: a cancel left pending in a
// device would end the next run at its first capture.
#pragma once

#include <sorrel/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qor {

class CaptureStop {
public:
    // Forgets the previous request; called while no loop runs.
    void reset();
    // Asks the loop to end. `cancelCapture` is called (outside the lock)
    // when the loop is inside a capture.
    void request(const std::function<void()>& cancelCapture);

    // Before a capture. False when the loop must end instead.
    bool enterCapture();
    // After a capture that answered `r`. True when the camera's cancel is
    // still on its way and the caller must capture again to take it.
    bool leaveCapture(Result r);

    // Waits up to `pause` for a request; true when there is one.
    bool waitRequest(std::chrono::milliseconds pause);

private:
    std::mutex mtx;
    std::condition_variable cond;
    bool requested = false;
    bool inCapture = false;
    bool cancelSent = false;  // a cancel was sent that no capture has answered yet
};

}  // namespace qor
