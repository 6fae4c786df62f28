// Message queue: a growable ring of MsgData under one mutex.
#include <sorrel/msg_que.h>

#include "pipeline/log.h"

#include <chrono>

namespace qor {

namespace {
// Must stay a power of two because indexes wrap with `& (size - 1)`, and doubling keeps that true.
constexpr std::size_t kInitialCapacity = 16;  // messages; grows by doubling
}

MsgQue::MsgQue() : ring(kInitialCapacity) {}

MsgQue::~MsgQue() = default;

void MsgQue::pushLocked(const MsgData& msg) {
    // Example: with size 16, head 14 and count 16, element i sits at (14 + i) & 15 and lands at
    // bigger[i], and the new message then goes to slot 16.
    if (count == ring.size()) {
        // Grow geometrically, unrolling the ring so that the front is at 0.
        std::vector<MsgData> bigger(ring.size() * 2);
        for (std::size_t i = 0; i < count; ++i) {
            bigger[i] = ring[(head + i) & (ring.size() - 1)];
        }
        ring.swap(bigger);
        head = 0;
    }
    ring[(head + count) & (ring.size() - 1)] = msg;
    ++count;
}

void MsgQue::popLocked(MsgData& out) {
    out = ring[head];
    head = (head + 1) & (ring.size() - 1);
    --count;
}

void MsgQue::send(const MsgData& msg) {
    {
        std::lock_guard lock(mtx);
        pushLocked(msg);
    }
    cond.notify_one();
}

Result MsgQue::recv(MsgData& out) {
    std::unique_lock lock(mtx);
    // A pending cancel wins over queued messages, which stay for the next receive; only the one
    // receiver that sees the token consumes it.
    cond.wait(lock, [this] { return canceled || count > 0; });
    if (canceled) {
        canceled = false;
        return Canceled;
    }
    popLocked(out);
    return Success;
}

Result MsgQue::recv(MsgData& out, std::uint32_t timeoutMs) {
    const Result r = recvUntil(out, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    if (r == Timeout) {
        SORREL_LOG("recv queue timeout\n");
    }
    return r;
}

Result MsgQue::recvUntil(MsgData& out, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mtx);
    // A cancel set before this call is honoured at once, even with messages queued.
    if (canceled) {
        canceled = false;
        return Canceled;
    }
    if (count == 0) {
        if (!cond.wait_until(lock, deadline, [this] { return canceled || count > 0; })) {
            return Timeout;
        }
        if (canceled) {
            canceled = false;
            return Canceled;
        }
    }
    popLocked(out);
    return Success;
}

// Ignores and keeps any cancel token.
Result MsgQue::poll(MsgData& out) {
    std::lock_guard lock(mtx);
    if (count == 0) {
        return Empty;
    }
    popLocked(out);
    return Success;
}

void MsgQue::cancel() {
    {
        std::lock_guard lock(mtx);
        canceled = true;
    }
    // notify_one wakes a single waiter to take the token; the flag stays until it is consumed or
    // cleared by resetCancel().
    cond.notify_one();
}

void MsgQue::resetCancel() {
    std::lock_guard lock(mtx);
    canceled = false;
}

std::size_t MsgQue::getQueNum() {
    std::lock_guard lock(mtx);
    return count;
}

}  // namespace qor
