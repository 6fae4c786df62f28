/*
 * Sets the depth colour controls to a mode's range and the bounds each control may move in.
 * rebuildColorBar redraws the bar from colorMin and colorMax and bumps colorBarVersion so that its
 * users see the change.
 */
#include "app/depth_colors.h"

#include <cstdio>

namespace qor::viewer {

void resetDepthColors(ViewState& view, RangeU16 range) {
    // A range narrower than 8 is widened upward: {100, 103} becomes {100, 111}, and near the top
    // it becomes {0xFFF6, 0xFFFE}.
    if (range.max < range.min + 8) {
        if (range.max + 8 > 0xFFFE) {
            range = {0xFFF6, 0xFFFE};
        } else {
            range.max = static_cast<std::uint16_t>(range.max + 8);
        }
    }
    view.modeRange = range;
    view.colorMin = range.min;
    view.colorMax = range.max;
    view.minBounds = {range.min, range.max - 8};
    view.maxBounds = {range.min + 8, range.max};
}

void rebuildColorBar(ViewState& view, RendererSet& render, int scale) {
    const auto [width, height] = colorBarSize(scale);
    render.setDepthRange({static_cast<std::uint16_t>(view.colorMin), static_cast<std::uint16_t>(view.colorMax)},
                         view.modeRange, width, height, view.colorBar);
    ++view.colorBarVersion;
}

std::array<std::string, 2> rangeTexts(RangeU16 range) {
    char low[16];
    char high[16];
    std::snprintf(low, sizeof low, "%u mm", static_cast<unsigned>(range.min));
    std::snprintf(high, sizeof high, "%5u mm", static_cast<unsigned>(range.max));
    return {low, high};
}

}  // namespace qor::viewer
