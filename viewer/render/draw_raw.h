// The renderer of one RAW plane (RAW G1 .. G4 = index 0 .. 3): grey like the
// IR plane. Its position lookups work in the plane's active area, and it
// maps a pixel of the RAW window's mosaic back to a sample of its plane.
#pragma once

#include "render/draw_gray.h"

#include <cstdint>

namespace qor {

class DrawRaw : public DrawGray {
public:
    // `index`: 0 .. 3 for RAW G1 .. G4.
    DrawRaw(std::shared_ptr<GrayTable> table, std::uint8_t index);
    ~DrawRaw() override = default;

    // (x, y) counts from the active area's first sample.
    std::uint16_t valueAt(std::uint32_t x, std::uint32_t y) override;

    // Maps a pixel (x, y) of the RAW window (window pixels, the mosaic drawn
    // at this renderer's scale) to a position in this plane's active area.
    // The plane occupies the quadrant at column index % 2, row index / 2.
    // False when the pixel lies outside that quadrant or its active area.
    bool windowToImage(std::uint32_t x, std::uint32_t y, std::uint16_t& imageX, std::uint16_t& imageY) const;

    std::uint8_t rawIndex() const { return index; }

private:
    std::uint8_t index;
};

}  // namespace qor
