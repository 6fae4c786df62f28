// IR renderer.
#include "render/draw_gray.h"

namespace qor {

DrawGray::DrawGray(std::shared_ptr<GrayTable> table) : greys(std::move(table)) {}

LockedTable DrawGray::lockTable() {
    // No table gives empty entries, so drawing leaves the picture as it is.
    return greys ? greys->lockEntries() : LockedTable{};
}

}  // namespace qor
