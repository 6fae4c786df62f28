// Point-cloud window content.
#include "render/pcd_view.h"

#include <imgui.h>

namespace qor {

PcdMouseResult pcdMouseRules(bool rotating, bool panning, const PcdMouse& m) {
    PcdMouseResult r;
    r.rotating = rotating;
    r.panning = panning;
    // A fine touch-pad scroll below one notch does not zoom.
    r.wheelInView = m.inside && static_cast<int>(m.wheel) != 0;
    const bool moved = m.dx != 0.0f || m.dy != 0.0f;
    if (m.inside) {
        if (r.rotating) {
            r.rotating = m.leftDown;
        } else if (r.panning) {
            r.panning = m.rightDown;
        } else if (m.leftDown && moved) {
            r.rotating = true;
        } else if (m.rightDown && moved) {
            r.panning = true;
        }
    } else {
        r.rotating = false;
        r.panning = false;
    }
    r.orbit = r.rotating;
    r.pan = !r.rotating && r.panning;
    r.zoom = r.wheelInView;
    r.closer = m.wheel < 0.0f;
    r.reset = m.middleReleased;
    return r;
}

void preparePcdView(DrawPcd& pcd, PcdViewState& state, const PcdMouse& mouse, bool force) {
    PcdCamera& cam = pcd.camera();
    const PcdMouseResult r = pcdMouseRules(state.rotating, state.panning, mouse);
    state.rotating = r.rotating;
    state.panning = r.panning;
    state.wheelInView = r.wheelInView;
    if (r.orbit) {
        cam.orbit(mouse.dx, mouse.dy);
    } else if (r.pan) {
        cam.pan(mouse.dx, mouse.dy);
    }
    if (r.zoom) {
        cam.zoomStep(r.closer);
    }
    if (r.reset) {
        cam.resetView();
    }
    const bool moving = state.rotating || state.panning || state.wheelInView;
    if (state.linesEnabled) {
        if (state.lineStyle == kLinesRays) {
            cam.buildRays(moving, state.lines);
        } else {
            cam.buildGrid(moving, state.lines);
        }
    } else {
        state.lines.clear();
    }
    pcd.copyColoredPoints(state.points);
    pcd.projectPoints(state.points, moving || force, state.projected);
}

void drawPcdView(ImDrawList* drawList, const PcdViewState& state) {
    for (const ScreenLine& l : state.lines) {
        drawList->AddLine(ImVec2(l.x0, l.y0), ImVec2(l.x1, l.y1), state.lineColor, state.lineThickness);
    }
    // A VGA cloud is up to 307,200 circles. At a radius of 1-2 pixels the
    // anti-aliased fringe only blurs the dot but takes four times the
    // triangles of the dot itself, so the points are filled without it;
    // points wholly outside the window's clip rectangle (zoomed or panned
    // away) are left out before they cost any vertices.
    const ImDrawListFlags flags = drawList->Flags;
    drawList->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    const ImVec2 clipMin = drawList->GetClipRectMin();
    const ImVec2 clipMax = drawList->GetClipRectMax();
    const float r = state.pointRadius;
    for (const ProjectedPoint& p : state.projected) {
        if (p.x + r < clipMin.x || p.x - r > clipMax.x || p.y + r < clipMin.y || p.y - r > clipMax.y) {
            continue;
        }
        drawList->AddCircleFilled(ImVec2(p.x, p.y), r, p.rgba | 0xFF000000u, 0);
    }
    drawList->Flags = flags;
}

void showPcdView(DrawPcd& pcd, PcdViewState& state, float x, float y, float width, float height, bool force) {
    const ImGuiIO& io = ImGui::GetIO();
    PcdMouse mouse;
    // Only a view the mouse reaches unobstructed is steered: not through an
    // open dialog or notice over it, nor by a drag that began on another
    // window's control.
    mouse.inside = io.MousePos.x >= x && io.MousePos.x < x + width && io.MousePos.y >= y &&
                   io.MousePos.y < y + height && ImGui::IsWindowHovered();
    mouse.leftDown = io.MouseDown[ImGuiMouseButton_Left];
    mouse.rightDown = io.MouseDown[ImGuiMouseButton_Right];
    mouse.middleReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Middle);
    mouse.dx = io.MouseDelta.x;
    mouse.dy = io.MouseDelta.y;
    mouse.wheel = io.MouseWheel;
    preparePcdView(pcd, state, mouse, force);
    drawPcdView(ImGui::GetWindowDrawList(), state);
}

}  // namespace qor
