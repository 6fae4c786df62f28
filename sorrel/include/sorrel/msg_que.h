// Thread-safe first-in first-out message queue: the hop between pipeline
// stages, and between the stages and the controller.
#pragma once

#include <sorrel/export.h>
#include <sorrel/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qor {

// Message kinds (bits 0-7 of MsgData::event).
enum MsgKind : std::uint8_t {
    PropChange = 1,   // payload: const CameraProperty*, owned by the sender until acknowledged
    FormatChange = 2, // payload: const ImageFormats*, owned by the sender until acknowledged
    Image = 3,        // payload: FrameData* from the frame pool; travels with the frame
    Reset = 4,        // payload: null
    UserEvent = 5,    // payload: application pointer; bits 8-15 carry the event code
    ErrorNotice = 6,  // payload: null; an error event is waiting (PipeLine)
    FlushMark = 7,    // payload: a number, not a pointer; follows the frames through
                      // every stage to the application queue (PlFw::next)
};

// Builds an event word from a kind and a user-event code.
constexpr std::uint32_t makeEvent(std::uint8_t kind, std::uint8_t code = 0) {
    return static_cast<std::uint32_t>(kind) | (static_cast<std::uint32_t>(code) << 8);
}
constexpr std::uint8_t eventKind(std::uint32_t event) { return static_cast<std::uint8_t>(event & 0xFF); }
constexpr std::uint8_t eventCode(std::uint32_t event) { return static_cast<std::uint8_t>((event >> 8) & 0xFF); }

// One message, copied by value. The queue never dereferences or owns `payload`.
struct MsgData {
    std::uint32_t event = 0;  // bits 0-7 kind, bits 8-15 code, bits 16-31 zero
    void* payload = nullptr;
    Result result = Success;
};

// Unbounded FIFO of MsgData with blocking, timed and non-blocking receive and
// a one-shot cancel. Any number of threads may send; one thread receives.
//
// Storage is a ring that grows geometrically and is reused, so steady-state
// traffic never allocates.
class SORREL_API MsgQue {
public:
    MsgQue();
    ~MsgQue();

    MsgQue(const MsgQue&) = delete;
    MsgQue& operator=(const MsgQue&) = delete;

    // Appends a copy and wakes one waiting receiver.
    void send(const MsgData& msg);

    // Blocking receive. A pending cancel wins over queued messages: it is
    // consumed and Canceled is returned with `out` untouched.
    Result recv(MsgData& out);

    // Receive waiting at most `timeoutMs` milliseconds (0: no wait) on a
    // monotonic clock. Canceled, Timeout (logged) or Success.
    Result recv(MsgData& out, std::uint32_t timeoutMs);

    // Receive waiting until `deadline` at the latest (a deadline already
    // past: no wait). Like the timed form, but a deadline that passes is an
    // expected outcome here and is not logged: Canceled, Timeout or Success.
    Result recvUntil(MsgData& out, std::chrono::steady_clock::time_point deadline);

    // Non-blocking: Success with the front message, or Empty. Ignores cancel.
    Result poll(MsgData& out);

    // Sets the one-shot cancel token and wakes one waiting receiver.
    void cancel();

    // Withdraws a cancel token that nobody consumed.
    void resetCancel();

    // Number of queued messages (a pending cancel does not count).
    std::size_t getQueNum();

private:
    void pushLocked(const MsgData& msg);
    void popLocked(MsgData& out);

    std::mutex mtx;
    std::condition_variable cond;
    bool canceled = false;
    std::vector<MsgData> ring;  // capacity is a power of two
    std::size_t head = 0;       // index of the front message
    std::size_t count = 0;      // queued messages
};

}  // namespace qor
