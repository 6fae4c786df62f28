// The point-cloud renderer (renderer [6]). On the drawing stage's thread it
// thins each frame's point cloud (camera or world coordinates, mm) and
// colours every point by depth (ColorTable) or IR value (GrayTable). On the
// main thread it projects the coloured points with an orthographic camera
// that the user orbits, pans and zooms, sorts them far to near, and builds
// the auxiliary lines (field-of-view rays or a floor grid) of the view.
//
// Threads: the drawing stage writes the current and coloured points under
// the renderer's mutex; the main thread copies the coloured points under
// the same mutex and projects its own copy. Camera, projection and line
// state belong to the main thread alone.
#pragma once

#include "render/color_table.h"
#include "render/draw_image.h"
#include "render/gray_table.h"
#include "render/pcd_camera.h"

#include <memory>
#include <vector>

namespace qor {

// A point on the screen: its colour, position (pixels) and view depth.
struct ProjectedPoint {
    std::uint32_t rgba = 0;
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;  // grows away from the eye
};

// Thinning of near points: points at z <= distance (mm) are kept only on
// every step-th column and row of the depth image.
struct InterleaveSettings {
    bool enable = true;
    float distance = 0.0f;  // mm
    std::uint8_t step = 2;  // 2 or 4; 0 counts as 1
};

class DrawPcd : public DrawImage {
public:
    DrawPcd(std::shared_ptr<ColorTable> colors, std::shared_ptr<GrayTable> greys);
    ~DrawPcd() override = default;

    // --- drawing-stage side ---------------------------------------------
    // Keeps the depth format (its width is the cloud's row length) and
    // reserves room for its points; then clear().
    void setImageFormat(const ImageFormat& format) override;
    // Empties the point lists.
    void clear() override;
    // Clears, then collects the first frame's points for `frames` frames.
    void beginSnapshot(std::uint8_t frames) override;
    // Colours the held points again (after a table change while paused).
    void recolor() override;
    // Thins and keeps one frame's points, then colours them.
    void drawPoints(const PcdData& pcd);
    // Snapshot step; true for the frame that completes the snapshot. The
    // snapshot cloud is the first frame's valid points, unthinned.
    bool addSnapshotPoints(const PcdData& pcd);

    // --- control side (main thread) -------------------------------------
    // false: colour by depth; true: by IR (grey).
    void setPointColor(bool grayscale);
    void setInterleave(const InterleaveSettings& settings);
    InterleaveSettings interleave() const;

    // Copies the coloured points (attr = RGBA, bytes R, G, B, A). Main
    // thread: the next projectPoints knows whether they changed.
    void copyColoredPoints(std::vector<Point3d>& out);
    // The same, but only when they changed since the last copy: false, and
    // `out` untouched, otherwise. The view takes each cloud once this way,
    // on the main thread or on its render thread; a projection of the taken
    // points must be forced (projectPoints does not know of them).
    bool takeColoredPoints(std::vector<Point3d>& out);
    // The coloured points themselves, for readers that hold mutex() (the
    // snapshot export): x, y, z in mm and attr = RGBA.
    const std::vector<Point3d>& coloredPoints() const { return colored; }

    // The view's camera: presets, look-at, projection, mouse moves.
    PcdCamera& camera() { return cam; }
    const PcdCamera& camera() const { return cam; }

    // Rebuilds `out` from `points` when forced, when copyColoredPoints
    // brought changed points since the last projection, or when the camera
    // changed; the list is sorted far to near. Otherwise `out` gets the list
    // kept from before.
    void projectPoints(const std::vector<Point3d>& points, bool force, std::vector<ProjectedPoint>& out);

protected:
    // No table for an image picture: the points are coloured by recolor().
    LockedTable lockTable() override;

private:
    // Colours `points` into `colored`; caller holds the mutex.
    void colorizePoints();

    std::shared_ptr<ColorTable> colors;
    std::shared_ptr<GrayTable> greys;
    bool grayscale = false;
    InterleaveSettings thinning;

    std::vector<Point3d> points;    // kept points of the last frame
    std::vector<Point3d> colored;   // points with attr = RGBA
    bool pointsChanged = false;     // colored changed since the last copy

    // Main thread only: a copy since the last projection brought new points.
    bool copiedChanged = false;

    std::vector<std::uint16_t> keys;    // scratch of colorizePoints: table index per point
    std::vector<std::uint32_t> rgbas;   // scratch of colorizePoints: colour per point

    // Drawing stage only, used outside the mutex (never touched elsewhere).
    std::vector<Point3d> filtered;

    // Main thread only.
    PcdCamera cam;
    std::vector<ProjectedPoint> projected;
};

}  // namespace qor
