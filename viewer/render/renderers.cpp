// The renderer set of the viewer.
#include "render/renderers.h"

#include "render/draw_depth.h"
#include "render/draw_gray.h"
#include "render/draw_pcd.h"
#include "render/draw_raw.h"

namespace qor {

// Each of the four RAW renderers gets its plane number i and the slot kDrawRaw1 + i, so G1 .. G4
// fill slots 2 .. 5 and DrawPcd takes slot 6, filling all seven.
RendererArray createRenderers(const std::shared_ptr<ColorTable>& colors, const std::shared_ptr<GrayTable>& greys) {
    RendererArray r;
    r[kDrawDepth] = std::make_shared<DrawDepth>(colors);
    r[kDrawIr] = std::make_shared<DrawGray>(greys);
    for (std::uint8_t i = 0; i < 4; ++i) {
        r[kDrawRaw1 + i] = std::make_shared<DrawRaw>(greys, i);
    }
    r[kDrawPcd] = std::make_shared<DrawPcd>(colors, greys);
    return r;
}

}  // namespace qor
