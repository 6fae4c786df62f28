// The seven renderers that both pipelines' drawing stages draw into, in
// their fixed order, and the tables they share.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace qor {

class ColorTable;
class DrawImage;
class GrayTable;

// Index of a renderer in RendererArray.
enum RendererIndex : std::size_t {
    kDrawDepth = 0,   // DrawDepth, depth plane
    kDrawIr = 1,      // DrawGray, IR plane
    kDrawRaw1 = 2,    // DrawRaw, RAW G1 .. G4 (2 .. 5)
    kDrawPcd = 6,     // DrawPcd, the point cloud
};

inline constexpr std::size_t kRendererCount = 7;

using RendererArray = std::array<std::shared_ptr<DrawImage>, kRendererCount>;

// The seven renderers in their order: DrawDepth on `colors`, DrawGray and
// the four DrawRaw on `greys`, DrawPcd on both.
RendererArray createRenderers(const std::shared_ptr<ColorTable>& colors, const std::shared_ptr<GrayTable>& greys);

}  // namespace qor
