// The frame pool of a pipeline.
//
// The pool owns a fixed set of frames, sized once for the current image
// formats, and lends them out as plain pointers. A frame is free, used
// (lent out), or briefly being cleared on its way back. Taking and returning
// only move list nodes between lists (std::list::splice), so no memory is
// allocated per frame; clearing a returned frame happens outside the pool's
// lock so that other threads are not held up by it.
#pragma once

#include "pipeline/frame_data_internal.h"

#include <sorrel/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace qor {

class FrameBuffer {
public:
    FrameBuffer();
    ~FrameBuffer();

    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Drops every frame, then creates `count` new unsized free frames.
    void create(std::size_t count);
    // Drops every frame.
    void destroy();
    // Lends out the frame at the front of the free list; Empty when none.
    Result getUnusedBuf(FrameData** frame);
    // Takes a lent frame back: it is cleared and appended to the free list
    // and the caller's pointer is nulled. A frame that is already free is
    // accepted unchanged. A foreign pointer is NullPointer (logged), or
    // Success when `quiet`.
    Result releaseUsedBuf(FrameData** frame, bool quiet);
    // Returns every lent frame to the free list, uncleared, in lending order.
    // A frame the application holds through a lease stays with the lease
    // and leaves the pool; a new frame of the same layout takes its place.
    void releaseForce();
    // Marks a lent frame as held through a lease (see releaseForce) and
    // returns its owner and, in `lending`, the number of this lending;
    // null for a frame that is not lent out.
    std::shared_ptr<FrameDataInternal> lease(FrameData* frame, std::uint64_t& lending);
    // Takes a leased frame back as releaseUsedBuf does, but only while it is
    // still lent out under `lending`: once it has come back (or left the
    // pool) by another way, nothing happens.
    void releaseLease(FrameData* frame, std::uint64_t lending);
    // Sizes every frame; refused (InvalidState) while a frame is lent out.
    Result resize(const ImageFormats& formats, bool withPcd);
    // Adds a user buffer to every frame; refused while a frame is lent out.
    Result addUserBuf(std::uint16_t id, std::size_t size);
    // Resizes a user buffer of every frame; refused while a frame is lent out.
    Result resizeUserBuf(std::uint16_t id, std::size_t size);

    std::size_t freeCount();
    std::size_t usedCount();

private:
    using List = std::list<std::shared_ptr<FrameDataInternal>>;

    using UserBufOp = Result (FrameDataInternal::*)(std::uint16_t, std::size_t);

    static List::iterator find(List& list, const FrameData* frame);
    // Runs `op` on every free frame while none is lent out; reports under
    // the name of `caller`.
    Result applyToFreeFrames(const char* caller, UserBufOp op, std::uint16_t id, std::size_t size);
    // Waits until no frame is being cleared outside the lock.
    void waitClearingLocked(std::unique_lock<std::mutex>& lock);
    // Clears the used frame at `it` outside the lock and puts it on the
    // free list; returns unlocked.
    void takeBack(std::unique_lock<std::mutex>& lock, List::iterator it);

    std::mutex mtx;
    std::condition_variable clearingDone;
    List freeList;  // taken from the front, returned at the back
    List usedList;  // in lending order
    List clearing;  // returned, being cleared outside the lock
};

}  // namespace qor
