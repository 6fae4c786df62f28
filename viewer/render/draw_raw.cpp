// RAW-plane renderer.
#include "render/draw_raw.h"

namespace qor {

DrawRaw::DrawRaw(std::shared_ptr<GrayTable> table, std::uint8_t index) : DrawGray(std::move(table)), index(index) {}

std::uint16_t DrawRaw::valueAt(std::uint32_t x, std::uint32_t y) {
    std::lock_guard lock(mtx);
    // Shifts the position by the active start, so (0, 0) reads the plane's first active sample.
    return DrawImage::valueAt(x + fmt.active_start[0], y + fmt.active_start[1]);
}

bool DrawRaw::windowToImage(std::uint32_t x, std::uint32_t y, std::uint16_t& imageX, std::uint16_t& imageY) const {
    std::lock_guard lock(mtx);
    // A scale of 0 is treated as 1, so the divisions below never divide by zero.
    const std::uint32_t s = pictureScale == 0 ? 1 : pictureScale;
    const std::uint32_t w = fmt.width;
    const std::uint32_t h = fmt.height;
    if (w == 0 || h == 0) {
        return false;
    }
    const std::uint32_t u = x / s;
    const std::uint32_t v = y / s;
    // Example: index 3, plane 640x480, scale 1, pixel (700, 500): left 640, top 480, du 60, dv 20,
    // then the active start is subtracted.
    const std::uint32_t left = (index % 2u) * w;
    const std::uint32_t top = (index / 2u) * h;
    // u < left is tested first, so u - left cannot wrap below zero.
    if (u < left || v < top || u - left >= w || v - top >= h) {
        return false;
    }
    const std::uint32_t du = u - left;
    const std::uint32_t dv = v - top;
    const std::uint32_t ax = fmt.active_start[0];
    const std::uint32_t ay = fmt.active_start[1];
    if (du < ax || du >= ax + fmt.active_w || dv < ay || dv >= ay + fmt.active_h) {
        return false;
    }
    imageX = static_cast<std::uint16_t>(du - ax);
    imageY = static_cast<std::uint16_t>(dv - ay);
    return true;
}

}  // namespace qor
