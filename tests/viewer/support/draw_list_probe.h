// Reading back what a Dear ImGui draw list paints, without rendering it:
// the colour of the topmost triangle over a point.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>

namespace qor::viewer::test {

// The colour (RGBA word, bytes R, G, B, A) of the last-drawn triangle of
// `list` that covers (x, y), taken at its first vertex: right for the
// one-colour rectangles, lines and circles that fills and shapes are made
// of. Nothing when no triangle covers the point.
std::optional<std::uint32_t> colourAt(const ImDrawList& list, float x, float y);

}  // namespace qor::viewer::test
