// The content of the image window of kind Point Cloud: the mouse rules
// (left button orbits, right button pans, the wheel zooms, a middle-button
// release resets the view), the auxiliary lines and the points as small
// filled dots where the nearest point wins.
//
// The dots are drawn by the GPU on a render thread (pcd_render_thread.h)
// when the GL offers what that needs; otherwise they are projected and
// sorted far to near on the CPU and drawn as circles on the window's draw
// list.
//
// Split for tests: pcdMouseRules is a pure function of the mouse;
// preparePcdView runs the rules, the camera and the projection without
// ImGui; drawPcdView only paints the prepared state; showPcdView ties them
// to the current ImGui window. Main thread only.
#pragma once

#include "render/draw_pcd.h"
#include "render/pcd_camera.h"
#include "render/pcd_render_thread.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImDrawList;

namespace qor {

// The mouse in one frame, as the view needs it.
struct PcdMouse {
    bool inside = false;          // the mouse lies in [position, position + size), over the
                                  // view's own window (no dialog or popup in between)
    bool leftDown = false;
    bool rightDown = false;
    bool middleReleased = false;  // anywhere, inside or not
    float dx = 0.0f;              // movement since the last frame, pixels
    float dy = 0.0f;
    float wheel = 0.0f;           // wheel notches of this frame (negative: towards the user)
};

// What the mouse does this frame, and the drag state it leaves.
struct PcdMouseResult {
    bool rotating = false;     // left drag under way (after this frame)
    bool panning = false;      // right drag under way
    bool wheelInView = false;  // a whole wheel notch over the view
    bool orbit = false;        // apply (dx, dy) as an orbit
    bool pan = false;          // apply (dx, dy) as a pan
    bool zoom = false;         // one zoom step
    bool closer = false;       // the step zooms in
    bool reset = false;        // back to the stored preset
};

PcdMouseResult pcdMouseRules(bool rotating, bool panning, const PcdMouse& mouse);

// Auxiliary-line styles.
enum PcdLineStyle : int {
    kLinesRays = 0,        // field-of-view rays (camera origin)
    kLinesGrid = 1,        // floor grid (world origin)
    kLinesWideGrid = 2,    // grid because the field of view exceeds 180 degrees
};

// Point sizes the view offers: the dot radius in pixels at Default size.
inline constexpr int kPcdPointSizeMin = 1;
inline constexpr int kPcdPointSizeMax = 5;

// Colours of the x, y and z axes (RGBA words, bytes R, G, B, A): red,
// green, blue.
inline constexpr std::uint32_t kPcdAxisColors[3] = {0xFF3030FF, 0xFF30FF30, 0xFFFF5050};

// The view's state that the application keeps between frames.
struct PcdViewState {
    bool rotating = false;
    bool panning = false;
    bool wheelInView = false;
    int lineStyle = kLinesRays;
    bool linesEnabled = true;
    std::uint32_t lineColor = 0xFFFFFFFF;  // RGBA words, bytes R, G, B, A
    float lineThickness = 1.0f;            // pixels, = scale
    float pointRadius = 1.0f;              // pixels, = scale: the radius of a dot of point size 1
    int pointSize = kPcdPointSizeMin;      // kPcdPointSizeMin-kPcdPointSizeMax (outside: the nearest)
    // The dots on the draw list: a copy of the coloured points, projected.
    std::vector<Point3d> points;
    std::vector<ProjectedPoint> projected; // far to near
    std::vector<ScreenLine> lines;
    std::vector<ScreenLine> axes;          // x, y, z from the origin; empty while the lines are off
    // The dots by the GPU while it can draw them (showPcdView).
    bool gpuAllowed = true;
    PcdRenderThread gpu;
};

// The radius the dots are drawn with, pixels: the point size times the
// radius of size 1.
float pcdDotRadius(const PcdViewState& state);

// "Grid 1000 mm": the spacing of the floor grid.
std::string gridSpacingText(std::uint16_t intervalMm);

// The mouse rules applied to the camera and the lines (with the axes)
// rebuilt (forced while the mouse moves the view).
void preparePcdCamera(PcdCamera& cam, PcdViewState& state, const PcdMouse& mouse);

// One frame of the view for the draw list, without drawing: the camera and
// lines as above, the coloured points copied when they changed and
// projected (again when they changed, while the mouse moves the view or
// with `force`).
void preparePcdView(DrawPcd& pcd, PcdViewState& state, const PcdMouse& mouse, bool force);

// Paints the prepared lines, axes and points (alpha forced opaque) on the
// draw list.
void drawPcdView(ImDrawList* drawList, const PcdViewState& state);

// Over the points, at the view's top left corner (x, y): the grid's
// spacing while the grid is shown.
void drawPcdLabels(ImDrawList* drawList, const PcdViewState& state, const PcdCamera& cam, float x, float y);

// The whole content for the current ImGui window: the view covers
// [position, position + size) in screen pixels; the mouse steers it only
// while it hovers that window unobstructed.
void showPcdView(DrawPcd& pcd, PcdViewState& state, float x, float y, float width, float height, bool force);

}  // namespace qor
