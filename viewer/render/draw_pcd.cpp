// Point-cloud renderer: thinning and colouring on the drawing stage,
// projection and far-to-near sorting on the main thread.
#include "render/draw_pcd.h"

#include <algorithm>
#include <cmath>

namespace qor {

namespace {

// The colour-table index of a depth: trunc(z) within 0 .. 0xFFFF.
std::uint16_t depthKey(float z) {
    // Written as a negated comparison so that NaN, for which every comparison is false, falls here
    // together with the non-positive depths.
    if (!(z > 0.0f)) {
        return 0;  // also not a number
    }
    // Truncates toward zero, so z = 1234.7 gives 1234. Depths at or beyond 65535 saturate at the
    // last table entry instead of overflowing the cast.
    return z >= 65535.0f ? 0xFFFF : static_cast<std::uint16_t>(z);
}

}  // namespace

DrawPcd::DrawPcd(std::shared_ptr<ColorTable> colorTable, std::shared_ptr<GrayTable> grayTable)
    : colors(std::move(colorTable)), greys(std::move(grayTable)) {}

void DrawPcd::setImageFormat(const ImageFormat& format) {
    std::lock_guard lock(mtx);
    fmt = format;
    pictureScale = scaleValue;
    points.reserve(format.pixels);
    colored.reserve(format.pixels);
    clear();
}

void DrawPcd::clear() {
    std::lock_guard lock(mtx);
    points.clear();
    colored.clear();
    frameCounter = 0;
    pointsChanged = true;
}

void DrawPcd::beginSnapshot(std::uint8_t frames) {
    std::lock_guard lock(mtx);
    clear();
    // Only the count and the length: the snapshot cloud is one frame's
    // points, so no sample frames are stored.
    frameCounter = 0;
    // addSnapshotPoints compares the frame count against this length. A length of 0 makes every
    // later call only recolour and return false.
    snapLength = frames;
}

void DrawPcd::recolor() {
    std::lock_guard lock(mtx);
    colorizePoints();
}

LockedTable DrawPcd::lockTable() {
    return {};
}

// Copies the settings and width under the lock, thins without it, then takes the lock again only
// to swap in the result and colour it.
void DrawPcd::drawPoints(const PcdData& pcd) {
    InterleaveSettings settings;
    std::uint32_t width = 0;
    {
        std::lock_guard lock(mtx);
        settings = thinning;
        width = fmt.width;
    }
    // Thinning runs outside the lock: `filtered` is the drawing stage's own.
    filtered.clear();
    // A step of 0 would make the modulo below a division by zero, so it is raised to 1, which
    // keeps every column and row.
    const std::uint32_t step = std::max<std::uint32_t>(settings.step, 1);
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    // Column and row follow the index in pcd.data, so the cloud must be laid out row by row at the
    // format's width. Invalid points still advance the position. With width 0 the column never
    // wraps and every point counts as row 0.
    for (const Point3d& p : pcd.data) {
        if (p.attr != kInvalidPoint) {
            const bool onLattice = column % step == 0 && row % step == 0;
            // Example with step 2 and distance 1000: a point at z = 800 in column 3 is dropped,
            // the same point in column 4, row 2 is kept, and any point beyond 1000 mm is kept
            // wherever it lies.
            if (!settings.enable || p.z > settings.distance || onLattice) {
                filtered.push_back(p);
            }
        }
        if (++column == width) {
            column = 0;
            ++row;
        }
    }
    std::lock_guard lock(mtx);
    // The swap hands the previous frame's buffer back to filtered, so its capacity is reused on
    // the next frame.
    points.swap(filtered);
    colorizePoints();
}

bool DrawPcd::addSnapshotPoints(const PcdData& pcd) {
    std::lock_guard lock(mtx);
    // Example with snapLength 3: the first call copies the valid points, the third colours them
    // and returns true, and every later call only colours again and returns false.
    if (frameCounter >= snapLength) {
        colorizePoints();
        return false;
    }
    if (frameCounter == 0) {
        points.clear();
        std::copy_if(pcd.data.begin(), pcd.data.end(), std::back_inserter(points),
                     [](const Point3d& p) { return p.attr != kInvalidPoint; });
    }
    if (++frameCounter == snapLength) {
        colorizePoints();
        return true;
    }
    return false;
}

void DrawPcd::setPointColor(bool gray) {
    std::lock_guard lock(mtx);
    grayscale = gray;
    colorizePoints();
}

void DrawPcd::setInterleave(const InterleaveSettings& settings) {
    std::lock_guard lock(mtx);
    thinning = settings;
}

InterleaveSettings DrawPcd::interleave() const {
    std::lock_guard lock(mtx);
    return thinning;
}

void DrawPcd::copyColoredPoints(std::vector<Point3d>& out) {
    std::lock_guard lock(mtx);
    out = colored;
    // The flag accumulates with OR, so a change copied here is still seen by projectPoints even if
    // a later copy finds nothing new.
    copiedChanged = copiedChanged || pointsChanged;
    pointsChanged = false;
}

bool DrawPcd::takeColoredPoints(std::vector<Point3d>& out) {
    std::lock_guard lock(mtx);
    if (!pointsChanged) {
        return false;
    }
    // Unlike copyColoredPoints this leaves copiedChanged alone, which is why a projection of these
    // points has to be forced.
    out = colored;
    pointsChanged = false;
    return true;
}

void DrawPcd::projectPoints(const std::vector<Point3d>& in, bool force, std::vector<ProjectedPoint>& out) {
    if (force || copiedChanged || cam.viewDirty()) {
        projected.resize(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Point3d& p = in[i];
            const ScreenPoint s = cam.project(p.x, p.y, p.z);
            projected[i] = {p.attr, s.x, s.y, s.depth};
        }
        // Sorting by descending view depth puts the farthest point first, so nearer points are
        // drawn over it. std::sort is not stable, so points of equal depth keep no fixed order.
        std::sort(projected.begin(), projected.end(),
                  [](const ProjectedPoint& a, const ProjectedPoint& b) { return a.depth > b.depth; });
        copiedChanged = false;
        cam.clearViewDirty();
    }
    // out gets a copy of the kept list whether it was rebuilt or not.
    out = projected;
}

void DrawPcd::colorizePoints() {
    const std::size_t n = points.size();
    keys.resize(n);
    rgbas.resize(n);
    if (grayscale) {
        for (std::size_t i = 0; i < n; ++i) {
            // In grey mode attr holds the IR value, and the cast keeps its low 16 bits as the
            // table index.
            keys[i] = static_cast<std::uint16_t>(points[i].attr);
        }
        if (greys) {
            greys->lookup(keys.data(), n, rgbas.data());
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            keys[i] = depthKey(points[i].z);
        }
        if (colors) {
            colors->lookup(keys.data(), n, rgbas.data());
        }
    }
    colored.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // attr carries the looked-up RGBA in place of the point's attribute, while the position
        // stays as it was.
        colored[i] = {rgbas[i], points[i].x, points[i].y, points[i].z};
    }
    pointsChanged = true;
}

}  // namespace qor
