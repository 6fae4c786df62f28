// A frame that knows the pool it belongs to.
#pragma once

#include <sorrel/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qor {

class FrameBuffer;

class FrameDataInternal final : public FrameData {
public:
    explicit FrameDataInternal(FrameBuffer* owner);
    ~FrameDataInternal() override;

    // Plane i gets formats[i].pixels zeroed samples (surplus capacity
    // released). With `withPcd` the point array gets one invalid point per
    // depth sample; without it, it is emptied and its storage released.
    void resize(const ImageFormats& formats, bool withPcd);
    // Zeroes samples and user buffers, invalidates every point, zeroes the
    // point cloud's info and attr_kind, play_time to zero, fps to unknown.
    // Plane info records are left for the capture layer to overwrite.
    void clearData();
    // Hands the frame back to its pool, quietly (stages drop frames this way).
    void release();
    // Adds a zero-filled buffer for stage `id`; an existing one is kept as is.
    Result addUserBuf(std::uint16_t id, std::size_t size);
    // Gives the existing buffer of stage `id` exactly `size` zeroed bytes.
    Result resizeUserBuf(std::uint16_t id, std::size_t size);

    // A new frame of this pool with the same plane, point and user buffer
    // sizes, all cleared.
    std::shared_ptr<FrameDataInternal> makeSibling() const;

    FrameBuffer* owner() const { return pool; }

    // Both guarded by the pool's lock.
    std::uint64_t lending = 0;  // counts the times the pool lent this frame out
    bool leased = false;        // the application holds it through a FrameLease

private:
    FrameBuffer* pool;  // not owned: the pool owns this frame
};

}  // namespace qor
