/*
 * Keeps the loop's stop state under one mutex: request sets requested and, during a capture, sends
 * one cancel; enterCapture and leaveCapture bracket each capture; and waitRequest lets the pool
 * wait end early.
 */
#include "pipeline/capture_stop.h"

namespace qor {

void CaptureStop::reset() {
    std::lock_guard lock(mtx);
    requested = false;
    inCapture = false;
    cancelSent = false;
}

void CaptureStop::request(const std::function<void()>& cancelCapture) {
    bool cancel = false;
    {
        std::lock_guard lock(mtx);
        requested = true;
        if (inCapture && !cancelSent) {
            cancelSent = true;
            cancel = true;
        }
    }
    cond.notify_all();
    if (cancel) {
        cancelCapture();
    }
}

bool CaptureStop::enterCapture() {
    std::lock_guard lock(mtx);
    // When a cancel is still unanswered, the capture is allowed even though a request was made, so
    // that capture can take the cancel.
    if (requested && !cancelSent) {
        return false;
    }
    inCapture = true;
    return true;
}

bool CaptureStop::leaveCapture(Result r) {
    std::lock_guard lock(mtx);
    if (r == Canceled) {
        cancelSent = false;
    }
    // inCapture follows cancelSent, so while a cancel is pending the loop counts as inside a
    // capture and a later request sends no second cancel.
    inCapture = cancelSent;
    return cancelSent;
}

bool CaptureStop::waitRequest(std::chrono::milliseconds pause) {
    std::unique_lock lock(mtx);
    return cond.wait_for(lock, pause, [this] { return requested; });
}

}  // namespace qor
