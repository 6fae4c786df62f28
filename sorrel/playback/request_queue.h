// Requests from the control side to the playback device's capturing thread,
// first in first out, with their own lock and condition variable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace qor::PlayBack {

enum class ReqMsg : std::uint8_t {
    ReqNone = 0,    // no request pending
    ReqStart = 1,   // startCapture
    ReqStop = 2,    // stopCapture
    ReqCancel = 3,  // cancel
    ReqPause = 4,
    ReqResume = 5,
    ReqSeek = 6,    // go to the position set beforehand
};

class RequestQueue {
public:
    // Appends and wakes one waiter.
    void sendRequest(ReqMsg req);
    // Waits until a request is queued and takes it.
    ReqMsg recvRequest();
    // Takes the front request, or ReqNone.
    ReqMsg pollRequest();
    // Waits until `deadline` or until a request is queued, whichever comes
    // first; takes nothing. True when a request is waiting.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    // Drops every queued request.
    void clear();

private:
    std::mutex mtx;
    std::condition_variable cond;
    std::deque<ReqMsg> queue;
};

}  // namespace qor::PlayBack
