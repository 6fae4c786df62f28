// Point-cloud window content.
#include "render/pcd_view.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>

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

void preparePcdCamera(PcdCamera& cam, PcdViewState& state, const PcdMouse& mouse) {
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
}

void preparePcdView(DrawPcd& pcd, PcdViewState& state, const PcdMouse& mouse, bool force) {
    preparePcdCamera(pcd.camera(), state, mouse);
    const bool moving = state.rotating || state.panning || state.wheelInView;
    const bool fresh = pcd.takeColoredPoints(state.points);
    pcd.projectPoints(state.points, fresh || moving || force, state.projected);
}

namespace {

void drawLines(ImDrawList* drawList, const PcdViewState& state) {
    for (const ScreenLine& l : state.lines) {
        drawList->AddLine(ImVec2(l.x0, l.y0), ImVec2(l.x1, l.y1), state.lineColor, state.lineThickness);
    }
}

}  // namespace

void drawPcdView(ImDrawList* drawList, const PcdViewState& state) {
    drawLines(drawList, state);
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
    ImDrawList* drawList = ImGui::GetWindowDrawList();

    if (state.gpuAllowed) {
        PcdCamera& cam = pcd.camera();
        preparePcdCamera(cam, state, mouse);
        // The picture has the framebuffer's pixels, which on a scaled
        // display are more than the view's screen units.
        const float fb = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
        PcdFrame frame;
        frame.mvp = cam.mvp();
        frame.width = static_cast<int>(std::lround(width * fb));
        frame.height = static_cast<int>(std::lround(height * fb));
        frame.radius = state.pointRadius * fb;
        unsigned int texture = 0;
        if (state.gpu.show(pcd, frame, texture)) {
            cam.clearViewDirty();  // the render thread draws whenever the matrix changes
            drawLines(drawList, state);
            if (texture != 0) {
                // The picture's rows run bottom to top; the draw list clips
                // it to the window like the lines.
                drawList->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                                   ImVec2(x, y), ImVec2(x + width, y + height), ImVec2(0.0f, 1.0f),
                                   ImVec2(1.0f, 0.0f));
            }
            return;
        }
        // The draw list from here on, with every point (the render thread
        // may have taken the newest cloud already).
        state.gpuAllowed = false;
        pcd.copyColoredPoints(state.points);
        pcd.projectPoints(state.points, true, state.projected);
        drawPcdView(drawList, state);
        return;
    }
    preparePcdView(pcd, state, mouse, force);
    drawPcdView(drawList, state);
}

}  // namespace qor
