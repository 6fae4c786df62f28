// The point-cloud view as the real-window tests see it: the view's camera
// set up as the viewer sets it up for a recording, and checks of where the
// known points and the auxiliary lines appear on the screen.
#pragma once

#include "viewer_screen.h"

#include "render/pcd_camera.h"

#include <sorrel/record.h>

#include <string>
#include <vector>

namespace qor::viewer::test {

// Where the view draws: image window 1 less its title bar and the margin
// Dear ImGui clips at the window's edges.
inline constexpr PixelRect kPcdClip{960, 20, 1608, 515};

// The camera of the view for the recording `info` (field of view, range
// max) in image window 1, at preset `type` with zoom 1.
PcdCamera viewCamera(const Record::RecInfoParam& info, int type);

// A known point and the colour it is drawn in.
struct KnownPoint {
    float x = 0, y = 0, z = 0;  // mm
    std::uint32_t rgba = 0;     // colour table entry of its depth
};

// Whether every point shows as a blob of its colour centred where `cam`
// projects it (within `tolerance` pixels); `why` tells what did not.
bool pointsAt(const Screenshot& shot, const PcdCamera& cam, const std::vector<KnownPoint>& points,
              double tolerance, std::string& why);

// A whole cloud on the screen. Each pixel of the view that a dot of radius
// 1 around a projected point covers should show the colour of the nearest
// such point (the dots are drawn far to near), give or take one pixel for
// how the rasteriser rounds the dots' small polygons; `expected` counts
// those pixels, `matched`
// the ones that do, and `stray` the coloured pixels of the view that no dot
// covers, nor a dot next to them (the x/y/z axes at the origin left out).
struct CloudMatch {
    long expected = 0;
    long matched = 0;
    long stray = 0;
};
CloudMatch compareCloud(const Screenshot& shot, const PcdCamera& cam, const std::vector<KnownPoint>& points);

// Whether a white line passes within 2 pixels of the place `cam` projects
// (x, y, z) to.
bool lineNear(const Screenshot& shot, const PcdCamera& cam, float x, float y, float z);
// Whether no white pixel lies within 3 pixels of screen point (sx, sy).
bool noLineNear(const Screenshot& shot, float sx, float sy);

}  // namespace qor::viewer::test
