// Frames that hand themselves back: a lease on one frame of a pipeline, and
// the frames of a pipeline as a range of leases.
//
//   for (qor::FrameLease& frame : qor::frames(pl)) {
//       use(frame->img[qor::Depth].data);   // the lease hands the frame back
//   }
#pragma once

#include <sorrel/export.h>
#include <sorrel/types.h>

#include <chrono>
#include <cstddef>
#include <iterator>
#include <memory>

namespace qor {

class PlFw;

// One frame lent to the application by PlFw::next.
//
// Ownership: the lease holds the frame until it is destroyed, reset, or
// assigned another frame, and then hands it back to the pipeline's pool
// exactly once; a moved-from lease is empty and hands back nothing. The
// frame's memory stays valid for as long as the lease holds it, also after
// stopCapture, shutdownPl or the destruction of the PlFw: a stop leaves the
// frame to the lease and gives the pool a new one in its place, and a lease
// that outlives its pipeline simply frees the frame. So a lease may be kept
// anywhere (a language binding's object, another thread) without a use
// after free; only the contents of a frame held across a stop are stale.
//
// Threads: a lease may be moved to and released on any thread; one thread
// at a time uses one lease. Releasing takes only the pool's own lock, never
// the controller's, so it may happen while another thread waits in the
// pipeline.
class FrameLease {
public:
    FrameLease() noexcept = default;
    FrameLease(FrameLease&&) noexcept = default;
    // Hands back the frame held so far, then takes over `other`'s.
    FrameLease& operator=(FrameLease&&) noexcept = default;
    FrameLease(const FrameLease&) = delete;
    FrameLease& operator=(const FrameLease&) = delete;
    // Hands the frame back.
    ~FrameLease() = default;

    FrameData* get() const noexcept { return frame.get(); }
    FrameData& operator*() const noexcept { return *frame; }
    FrameData* operator->() const noexcept { return frame.get(); }
    // Whether a frame is held.
    explicit operator bool() const noexcept { return frame != nullptr; }
    // Hands the frame back now; the lease is empty afterwards.
    void reset() noexcept { frame.reset(); }

private:
    friend class PlFw;
    explicit FrameLease(std::shared_ptr<FrameData> leased) noexcept : frame(std::move(leased)) {}

    // Shares ownership with the library's record of the lending, whose end
    // hands the frame back.
    std::shared_ptr<FrameData> frame;
};

// The frames of a started pipeline, one lease at a time, until the first
// event that is not a frame: the end of a recording (its frames still inside
// the stages are delivered first, see PlFw::next), an error event of a
// stage, no event within the stall limit, or the pipeline shut down.
// result() and procId() then tell which. Advancing hands the previous frame
// back first, unless the loop moved it out of the range's lease.
//
// Threads: used by the thread that reads the pipeline's events (the
// pipeline has one such reader). The range refers to `pl`, which must
// outlive it.
class SORREL_API FrameRange {
public:
    // `stall`: how long to wait for each event.
    FrameRange(PlFw& pl, std::chrono::milliseconds stall);

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = FrameLease;
        using difference_type = std::ptrdiff_t;
        using reference = FrameLease&;
        using pointer = FrameLease*;

        explicit iterator(FrameRange& r) : range(&r) {}
        FrameLease& operator*() const { return range->current; }
        FrameLease* operator->() const { return &range->current; }
        iterator& operator++() {
            range->advance();
            return *this;
        }
        void operator++(int) { range->advance(); }
        bool operator==(std::default_sentinel_t) const { return range->ended; }

    private:
        FrameRange* range;
    };

    // Waits for the first frame (once; a later call goes on where the
    // range stands).
    iterator begin();
    std::default_sentinel_t end() const { return std::default_sentinel; }

    // Success while frames come; after the end: EndOfData (stage 0: the
    // recording is over), Timeout (procId() kNoStage: nothing within the
    // stall limit), Canceled (stage 0: the pipeline was shut down),
    // InvalidState (not woken, or callback mode), or a stage's error event.
    Result result() const { return last; }
    // The stage that reported result(); kNoStage when it was the wait itself.
    unsigned short procId() const { return proc; }

private:
    void advance();

    PlFw* pl;
    std::chrono::milliseconds stall;
    FrameLease current;
    Result last = Success;
    unsigned short proc = kNoStage;
    bool started = false;
    bool ended = false;
};

// The frames of `pl` as a range (see FrameRange); `stall`: how long to wait
// for each event before the range ends with Timeout.
inline FrameRange frames(PlFw& pl, std::chrono::milliseconds stall = std::chrono::seconds(5)) {
    return FrameRange(pl, stall);
}

}  // namespace qor
