/*
 * Manages the storage of one pooled frame. It sizes the planes and the point array to the formats
 * and zeroes them when the frame comes back. It also builds an equally sized replacement, keeps
 * zero-filled user buffers by stage id and routes release() to the owning pool.
 */
#include "pipeline/frame_data_internal.h"

#include "pipeline/frame_buffer.h"
#include "pipeline/log.h"

#include <algorithm>
#include <cstring>

namespace qor {

FrameDataInternal::FrameDataInternal(FrameBuffer* owner) : pool(owner) {}

FrameDataInternal::~FrameDataInternal() = default;

void FrameDataInternal::resize(const ImageFormats& formats, bool withPcd) {
    for (std::size_t i = 0; i < kImageKinds; ++i) {
        img[i].resize(formats[i]);
    }
    pcd.attr_kind = kAttrNone;
    if (withPcd) {
        const std::size_t points = formats[Depth].pixels;
        // assign() would keep surplus capacity, so a larger array is replaced: capacity for
        // 1,000,000 points and a depth plane of 300,000 pixels gives a new array of 300,000.
        if (pcd.data.capacity() > points) {
            std::vector<Point3d>(points).swap(pcd.data);
        } else {
            pcd.data.assign(points, Point3d{});
        }
    } else {
        // Swapping with an empty vector frees the storage, which clear() would keep.
        std::vector<Point3d>().swap(pcd.data);
    }
}

void FrameDataInternal::clearData() {
    for (auto& plane : img) {
        if (!plane.data.empty()) {
            std::memset(plane.data.data(), 0, plane.data.size() * sizeof(std::uint16_t));
        }
    }
    std::fill(pcd.data.begin(), pcd.data.end(), Point3d{});
    pcd.info = FrameInfo{};
    pcd.attr_kind = kAttrNone;
    for (auto& [id, buf] : userBufs) {
        std::fill(buf.begin(), buf.end(), std::uint8_t{0});
    }
    play_time = PlayBack::PlayTime{};
    fps = kFpsUnknown;
}

std::shared_ptr<FrameDataInternal> FrameDataInternal::makeSibling() const {
    // Only the sizes are copied; every buffer of the new frame starts zeroed.
    auto frame = std::make_shared<FrameDataInternal>(pool);
    for (std::size_t i = 0; i < kImageKinds; ++i) {
        frame->img[i].data.assign(img[i].data.size(), 0);
    }
    frame->pcd.data.assign(pcd.data.size(), Point3d{});
    for (const auto& [id, buf] : userBufs) {
        frame->userBufs.try_emplace(id, buf.size(), std::uint8_t{0});
    }
    return frame;
}

void FrameDataInternal::release() {
    // A local copy, since releaseUsedBuf() nulls the pointer it is given.
    FrameData* self = this;
    pool->releaseUsedBuf(&self, true);
}

Result FrameDataInternal::addUserBuf(std::uint16_t id, std::size_t size) {
    if (size == 0) {
        SORREL_LOG("Buffer size is zero\n");
        return InvalidArgument;
    }
    userBufs.try_emplace(id, size, std::uint8_t{0});
    return Success;
}

Result FrameDataInternal::resizeUserBuf(std::uint16_t id, std::size_t size) {
    const auto it = userBufs.find(id);
    if (it == userBufs.end()) {
        SORREL_LOG("Invalid User Buffer ID : %u\n", id);
        return InvalidArgument;
    }
    // Unlike addUserBuf(), this accepts a size of 0.
    std::vector<std::uint8_t>(size, std::uint8_t{0}).swap(it->second);
    return Success;
}

}  // namespace qor
