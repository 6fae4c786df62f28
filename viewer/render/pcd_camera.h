// The orthographic camera of the point-cloud view: four view presets, a
// look-at view matrix, an orthographic projection sized from the depth
// range, and the mouse moves (zoom steps, pan, orbit). It also builds the
// view's auxiliary lines in the floor plane y = 0: two field-of-view rays
// from the origin, or a grid.
//
// World units are millimetres; screen units are pixels of the main window.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qor {

using Vec3 = std::array<float, 3>;
using Mat4 = std::array<std::array<float, 4>, 4>;  // row-major

// A line between two screen points (pixels).
struct ScreenLine {
    float x0 = 0.0f, y0 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
};

// A point as the camera projects it.
struct ScreenPoint {
    float x = 0.0f;      // pixels
    float y = 0.0f;      // pixels
    float depth = 0.0f;  // grows away from the eye
};

enum PcdViewType : int {
    kViewTop = 0,
    kViewFront = 1,
    kViewLeft = 2,
    kViewRight = 3,
};

class PcdCamera {
public:
    PcdCamera();

    // The view's rectangle on the screen, pixels.
    void setViewGeometry(float x0, float y0, float w, float h);
    // Horizontal field of view, 0.01 degree (9000 = 90.00 degrees).
    void setFieldOfView(std::uint16_t hundredths);
    // The mode's maximum distance (mm): grid extent (rounded up to the grid
    // interval), ray reach, projection depth and the half range that the
    // presets look at.
    void setRangeMax(std::uint16_t mm);
    // Grid spacing, mm (the viewer offers 100-10000; 0 is ignored).
    void setGridInterval(std::uint16_t mm);
    // A preset (PcdViewType; anything else looks from the front), zoom 1.
    void setViewType(int type);
    // The stored preset again.
    void resetView();
    // One wheel notch: closer zooms in, up to 30; otherwise out.
    void zoomStep(bool closer);
    // Moves eye and target sideways by a mouse movement (pixels).
    void pan(float dx, float dy);
    // Turns the eye around the target by a mouse movement (pixels): a full
    // view width turns once about the up axis, a view height half a turn
    // about the right axis.
    void orbit(float dx, float dy);

    ScreenPoint project(float x, float y, float z) const;

    // The auxiliary lines, rebuilt when forced, when the lines are dirty
    // (range, grid, field of view or geometry changed) or while the view is
    // dirty; otherwise the cached ones.
    void buildRays(bool force, std::vector<ScreenLine>& out);
    void buildGrid(bool force, std::vector<ScreenLine>& out);
    // The x, y and z axes from the origin, each half a grid interval long,
    // in this order, projected with the current view.
    std::array<ScreenLine, 3> buildAxes() const;

    // View changed since the last clearViewDirty (the point projection
    // clears it).
    bool viewDirty() const { return viewChanged; }
    void clearViewDirty() { viewChanged = false; }
    void markLinesDirty() { linesDirty = true; }

    int viewType() const { return type; }
    const Vec3& eye() const { return eyePos; }
    const Vec3& target() const { return targetPos; }
    const Vec3& up() const { return upDir; }
    float zoom() const { return zoomValue; }
    float orthoWidth() const { return orthoW; }
    std::uint32_t gridExtent() const { return extent; }
    std::uint16_t gridInterval() const { return interval; }
    float rayReach() const { return reach; }
    bool wideAngle() const { return wide; }
    const Mat4& mvp() const { return mvpMat; }

private:
    void updateReach();
    void updateProjection();   // P from the range and geometry, then P.V and MVP
    void updateMatrices();     // V from eye, target, up; then P.V and MVP
    void updateMvp();          // MVP = S.(P.V)
    // Projects world segments (pairs of points) into `cache` and `out`.
    void emit(const std::vector<std::array<Vec3, 2>>& segments, std::vector<ScreenLine>& out);

    float x0 = 0.0f, y0 = 0.0f, w = 0.0f, h = 0.0f;
    float halfRange = 0.0f;      // R2, mm
    float rangeMax = 65535.0f;   // Rmax, mm
    int type = kViewTop;
    Vec3 eyePos{}, targetPos{}, upDir{0.0f, 1.0f, 0.0f};
    float zoomValue = 1.0f;
    float orthoW = 10000.0f;
    float orthoH = 10000.0f;
    std::uint16_t interval = 1000;  // I, mm
    std::uint32_t extent = 0;       // E, mm (can exceed 16 bits: 65535 rounds up to 66000)
    float reach = 0.0f;             // mm
    bool wide = false;
    double tanHalf = 0.0;
    Mat4 proj{}, projView{}, mvpMat{};
    std::vector<ScreenLine> lines;
    int linesStyle = -1;            // 0 rays, 1 grid: what `lines` holds
    bool linesDirty = true;
    bool viewChanged = true;
};

}  // namespace qor
