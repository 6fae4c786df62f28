/*
 * Keeps the pool's frames in three lists under one mutex. getUnusedBuf moves a frame from free to
 * used. releaseUsedBuf and releaseLease pass it to takeBack, which parks it in clearing, clears it
 * with the lock released and then moves it to free. Every operation that rebuilds, resizes or
 * drops frames first waits on clearingDone until nothing is being cleared. Each lending raises the
 * frame's lending count, so a lease can tell whether it still holds the current lending;
 * releaseForce replaces leased frames with fresh siblings so the pool keeps its size.
 */
#include "pipeline/frame_buffer.h"

#include "pipeline/log.h"

#include <algorithm>

namespace qor {

FrameBuffer::FrameBuffer() = default;

FrameBuffer::~FrameBuffer() { destroy(); }

FrameBuffer::List::iterator FrameBuffer::find(List& list, const FrameData* frame) {
    return std::find_if(list.begin(), list.end(), [frame](const auto& f) { return f.get() == frame; });
}

void FrameBuffer::waitClearingLocked(std::unique_lock<std::mutex>& lock) {
    clearingDone.wait(lock, [this] { return clearing.empty(); });
}

void FrameBuffer::create(std::size_t count) {
    std::unique_lock lock(mtx);
    waitClearingLocked(lock);
    freeList.clear();
    usedList.clear();
    for (std::size_t i = 0; i < count; ++i) {
        freeList.push_back(std::make_shared<FrameDataInternal>(this));
    }
}

void FrameBuffer::destroy() {
    std::unique_lock lock(mtx);
    waitClearingLocked(lock);
    freeList.clear();
    usedList.clear();
}

Result FrameBuffer::getUnusedBuf(FrameData** frame) {
    std::lock_guard lock(mtx);
    if (freeList.empty()) {
        return Empty;
    }
    // Moves the node without allocating; the count raised below gives this lending its own number
    // for releaseLease().
    usedList.splice(usedList.end(), freeList, freeList.begin());
    ++usedList.back()->lending;
    *frame = usedList.back().get();
    return Success;
}

Result FrameBuffer::releaseUsedBuf(FrameData** frame, bool quiet) {
    std::unique_lock lock(mtx);
    const auto it = find(usedList, *frame);
    if (it == usedList.end()) {
        if (find(freeList, *frame) != freeList.end() || find(clearing, *frame) != clearing.end()) {
            return Success;  // already returned: a double release is harmless
        }
        if (!quiet) {
            // Unlocked first so the log sink, which may call back into the library, does not run
            // under the pool's lock.
            lock.unlock();
            SORREL_LOG("Unknown frame buffer\n");
            return NullPointer;
        }
        return Success;
    }
    takeBack(lock, it);
    *frame = nullptr;
    return Success;
}

void FrameBuffer::takeBack(std::unique_lock<std::mutex>& lock, List::iterator it) {
    // Clear outside the lock; the node waits in `clearing` meanwhile, where
    // every sizing or destroying operation waits for it.
    clearing.splice(clearing.end(), usedList, it);
    // std::list::splice keeps the iterator valid; it now points into clearing.
    FrameDataInternal* returned = it->get();
    returned->leased = false;
    lock.unlock();
    returned->clearData();
    lock.lock();
    // Only this call moves this node out of clearing, so `it` is still valid here.
    freeList.splice(freeList.end(), clearing, it);
    const bool drained = clearing.empty();
    lock.unlock();
    if (drained) {
        clearingDone.notify_all();
    }
}

void FrameBuffer::releaseForce() {
    std::lock_guard lock(mtx);
    while (!usedList.empty()) {
        const auto it = usedList.begin();
        // The lease's shared owner keeps the old frame alive; once its node is erased, that
        // lease's releaseLease() finds nothing.
        if ((*it)->leased) {
            freeList.push_back((*it)->makeSibling());
            usedList.erase(it);
        } else {
            freeList.splice(freeList.end(), usedList, it);
        }
    }
}

std::shared_ptr<FrameDataInternal> FrameBuffer::lease(FrameData* frame, std::uint64_t& lending) {
    std::lock_guard lock(mtx);
    const auto it = find(usedList, frame);
    if (it == usedList.end()) {
        return nullptr;
    }
    (*it)->leased = true;
    lending = (*it)->lending;
    return *it;
}

void FrameBuffer::releaseLease(FrameData* frame, std::uint64_t lending) {
    std::unique_lock lock(mtx);
    const auto it = find(usedList, frame);
    // A lease taken at lending 5 does nothing if the frame was returned and then lent again as
    // lending 6.
    if (it != usedList.end() && (*it)->lending == lending) {
        takeBack(lock, it);
    }
}

Result FrameBuffer::resize(const ImageFormats& formats, bool withPcd) {
    std::unique_lock lock(mtx);
    waitClearingLocked(lock);
    if (!usedList.empty()) {
        lock.unlock();
        SORREL_LOG("Buffer is using\n");
        return InvalidState;
    }
    // usedList is empty and, after the wait, so is clearing, so these are all of the pool's
    // frames.
    for (auto& f : freeList) {
        f->resize(formats, withPcd);
    }
    return Success;
}

Result FrameBuffer::addUserBuf(std::uint16_t id, std::size_t size) {
    return applyToFreeFrames(__func__, &FrameDataInternal::addUserBuf, id, size);
}

Result FrameBuffer::resizeUserBuf(std::uint16_t id, std::size_t size) {
    return applyToFreeFrames(__func__, &FrameDataInternal::resizeUserBuf, id, size);
}

Result FrameBuffer::applyToFreeFrames(const char* caller, UserBufOp op, std::uint16_t id, std::size_t size) {
    std::unique_lock lock(mtx);
    waitClearingLocked(lock);
    if (!usedList.empty()) {
        lock.unlock();
        logError(caller, __LINE__, "Buffer is using\n");
        return InvalidState;
    }
    // Stops at the first failure, and the frames before it keep the change.
    for (auto& f : freeList) {
        const Result r = (f.get()->*op)(id, size);
        if (r != Success) {
            logError(caller, __LINE__, "Failed to add user Buffer, ID:%u size:%zu : ret = %d\n", id, size, r);
            return r;
        }
    }
    return Success;
}

std::size_t FrameBuffer::freeCount() {
    std::unique_lock lock(mtx);
    // Frames being cleared count as free because they are on their way back.
    return freeList.size() + clearing.size();
}

std::size_t FrameBuffer::usedCount() {
    std::unique_lock lock(mtx);
    return usedList.size();
}

}  // namespace qor
