// Point-cloud window content.
#include "render/pcd_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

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

float pcdDotRadius(const PcdViewState& state) {
    return state.pointRadius * static_cast<float>(std::clamp(state.pointSize, kPcdPointSizeMin, kPcdPointSizeMax));
}

std::string gridSpacingText(std::uint16_t intervalMm) { return "Grid " + std::to_string(intervalMm) + " mm"; }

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
        const auto axes = cam.buildAxes();
        state.axes.assign(axes.begin(), axes.end());
    } else {
        state.lines.clear();
        state.axes.clear();
    }
}

void preparePcdView(DrawPcd& pcd, PcdViewState& state, const PcdMouse& mouse, bool force) {
    preparePcdCamera(pcd.camera(), state, mouse);
    const bool moving = state.rotating || state.panning || state.wheelInView;
    const bool fresh = pcd.takeColoredPoints(state.points);
    pcd.projectPoints(state.points, fresh || moving || force, state.projected);
}

namespace {

// The auxiliary lines, and the axes over them twice as thick.
void drawLines(ImDrawList* drawList, const PcdViewState& state) {
    for (const ScreenLine& l : state.lines) {
        drawList->AddLine(ImVec2(l.x0, l.y0), ImVec2(l.x1, l.y1), state.lineColor, state.lineThickness);
    }
    for (std::size_t i = 0; i < state.axes.size() && i < std::size(kPcdAxisColors); ++i) {
        const ScreenLine& l = state.axes[i];
        // An axis that points at the eye has no length on the screen; a
        // line without a direction has no sides to draw either.
        if (std::hypot(l.x1 - l.x0, l.y1 - l.y0) < 0.5f) {
            continue;
        }
        drawList->AddLine(ImVec2(l.x0, l.y0), ImVec2(l.x1, l.y1), kPcdAxisColors[i], 2.0f * state.lineThickness);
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
    const float r = pcdDotRadius(state);
    for (const ProjectedPoint& p : state.projected) {
        if (p.x + r < clipMin.x || p.x - r > clipMax.x || p.y + r < clipMin.y || p.y - r > clipMax.y) {
            continue;
        }
        drawList->AddCircleFilled(ImVec2(p.x, p.y), r, p.rgba | 0xFF000000u, 0);
    }
    drawList->Flags = flags;
}

void drawPcdLabels(ImDrawList* drawList, const PcdViewState& state, const PcdCamera& cam, float x, float y) {
    if (!state.linesEnabled || state.lineStyle == kLinesRays) {
        return;
    }
    const std::string text = gridSpacingText(cam.gridInterval());
    const ImVec2 at(x + 4.0f, y + 4.0f);
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    drawList->AddRectFilled(ImVec2(at.x - 2.0f, at.y - 1.0f), ImVec2(at.x + size.x + 2.0f, at.y + size.y + 1.0f),
                            IM_COL32(0, 0, 0, 160));
    drawList->AddText(at, state.lineColor, text.c_str());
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
        frame.radius = pcdDotRadius(state) * fb;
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
            drawPcdLabels(drawList, state, cam, x, y);
            return;
        }
        // The draw list from here on, with every point (the render thread
        // may have taken the newest cloud already).
        state.gpuAllowed = false;
        pcd.copyColoredPoints(state.points);
        pcd.projectPoints(state.points, true, state.projected);
        drawPcdView(drawList, state);
        drawPcdLabels(drawList, state, cam, x, y);
        return;
    }
    preparePcdView(pcd, state, mouse, force);
    drawPcdView(drawList, state);
    drawPcdLabels(drawList, state, pcd.camera(), x, y);
}

}  // namespace qor
