// Playback request queue.
#include "playback/request_queue.h"

namespace qor::PlayBack {

void RequestQueue::sendRequest(ReqMsg req) {
    {
        std::lock_guard lock(mtx);
        queue.push_back(req);
    }
    // Notified after the lock is released, so the woken thread can take mtx at once instead of
    // blocking on it again.
    cond.notify_one();
}

ReqMsg RequestQueue::recvRequest() {
    std::unique_lock lock(mtx);
    // The predicate covers spurious wakeups and a request sent before this call, which would
    // otherwise leave the thread waiting for a notification already given.
    cond.wait(lock, [this] { return !queue.empty(); });
    const ReqMsg req = queue.front();
    queue.pop_front();
    return req;
}

ReqMsg RequestQueue::pollRequest() {
    std::lock_guard lock(mtx);
    if (queue.empty()) {
        return ReqMsg::ReqNone;
    }
    const ReqMsg req = queue.front();
    queue.pop_front();
    return req;
}

bool RequestQueue::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mtx);
    return cond.wait_until(lock, deadline, [this] { return !queue.empty(); });
}

void RequestQueue::clear() {
    std::lock_guard lock(mtx);
    queue.clear();
}

}  // namespace qor::PlayBack
