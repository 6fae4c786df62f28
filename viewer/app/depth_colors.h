// The depth colour range of "View Setting": the mode's range, the two
// controls inside it, and the colour bar shown under them.
#pragma once

#include "app/renderer_set.h"
#include "app/viewer_state.h"

#include <array>
#include <string>

namespace qor::viewer {

// The controls reset to `range` (a mode's, or 0-65534 without a device):
// at least 8 mm between them, inside 0-65534.
void resetDepthColors(ViewState& view, RangeU16 range);
// The depth colour table over the controls' range and the colour bar over
// the mode range, `scale` times the Default size.
void rebuildColorBar(ViewState& view, RendererSet& render, int scale);

// The mode range as "View Setting" shows it: "%u mm" and "%5u mm".
std::array<std::string, 2> rangeTexts(RangeU16 range);

}  // namespace qor::viewer
