// IR renderer.
#include "render/draw_gray.h"

namespace qor {

DrawGray::DrawGray(std::shared_ptr<GrayTable> table) : greys(std::move(table)) {}

void DrawGray::colorize(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) {
    if (greys) {
        greys->lookup(samples, count, out);
    }
}

}  // namespace qor
