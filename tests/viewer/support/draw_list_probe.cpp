/*
 * Finds the colour a Dear ImGui draw list paints at a point by testing every indexed triangle for
 * coverage in draw order, with no rasterising.
 */
#include "draw_list_probe.h"

namespace qor::viewer::test {

namespace {

// Twice the signed area of (a, b, point): positive on one side of edge a→b, negative on the other,
// zero on it. For a=(0,0), b=(1,0) and point (0,1): 1·1 − 0·0 = 1.
float cross(const ImVec2& a, const ImVec2& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

bool covers(const ImVec2& a, const ImVec2& b, const ImVec2& c, float x, float y) {
    const float d0 = cross(a, b, x, y);
    const float d1 = cross(b, c, x, y);
    const float d2 = cross(c, a, x, y);
    const bool anyNegative = d0 < 0.0f || d1 < 0.0f || d2 < 0.0f;
    const bool anyPositive = d0 > 0.0f || d1 > 0.0f || d2 > 0.0f;
    // Covered unless the three edge tests disagree in sign, so both windings count, and points on
    // an edge count too.
    return !(anyNegative && anyPositive);
}

}  // namespace

std::optional<std::uint32_t> colourAt(const ImDrawList& list, float x, float y) {
    std::optional<std::uint32_t> found;
    for (int i = 0; i + 2 < list.IdxBuffer.Size; i += 3) {
        const ImDrawVert& a = list.VtxBuffer[list.IdxBuffer[i]];
        const ImDrawVert& b = list.VtxBuffer[list.IdxBuffer[i + 1]];
        const ImDrawVert& c = list.VtxBuffer[list.IdxBuffer[i + 2]];
        if (covers(a.pos, b.pos, c.pos, x, y)) {
            // Later triangles overwrite earlier hits, so the last-drawn covering triangle wins.
            found = a.col;
        }
    }
    return found;
}

}  // namespace qor::viewer::test
