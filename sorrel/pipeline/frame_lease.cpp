// Leases on pool frames, and the frames of a pipeline as a range of leases.
#include "pipeline/frame_lease.h"

#include <sorrel/frame_lease.h>
#include <sorrel/plfw.h>

namespace qor {

namespace {

// One lending of a frame to the application. It keeps the frame alive (the
// pool may drop or replace it meanwhile) but not the pool.
struct LeaseTicket {
    std::shared_ptr<FrameDataInternal> frame;
    std::weak_ptr<FrameBuffer> pool;
    std::uint64_t lending = 0;

    LeaseTicket() = default;
    LeaseTicket(const LeaseTicket&) = delete;
    LeaseTicket& operator=(const LeaseTicket&) = delete;
    ~LeaseTicket() {
        if (const auto p = pool.lock()) {
            p->releaseLease(frame.get(), lending);
        }
    }
};

}  // namespace

std::shared_ptr<FrameData> makeLease(const std::shared_ptr<FrameBuffer>& pool, FrameData* frame) {
    auto ticket = std::make_shared<LeaseTicket>();
    ticket->frame = pool->lease(frame, ticket->lending);
    if (!ticket->frame) {
        return nullptr;
    }
    ticket->pool = pool;
    FrameData* leased = ticket->frame.get();
    return std::shared_ptr<FrameData>(std::move(ticket), leased);
}

FrameRange::FrameRange(PlFw& p, std::chrono::milliseconds s) : pl(&p), stall(s) {}

FrameRange::iterator FrameRange::begin() {
    if (!started) {
        started = true;
        advance();
    }
    return iterator(*this);
}

void FrameRange::advance() {
    if (ended) {
        return;
    }
    current.reset();  // the previous frame goes back before the next is waited for
    last = pl->next(current, proc, stall);
    ended = last != Success;
}

}  // namespace qor
