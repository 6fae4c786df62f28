// Point-cloud dots rasterised on the CPU.
#include "render/pcd_splat.h"

#include <algorithm>
#include <limits>

namespace qor {

namespace {

// floor and ceil of a value well inside the int range, without the library
// call that a build for baseline x86-64 makes of std::floor.
inline int floorInt(float v) {
    const int t = static_cast<int>(v);
    return t - (static_cast<float>(t) > v ? 1 : 0);
}
inline int ceilInt(float v) {
    const int t = static_cast<int>(v);
    return t + (static_cast<float>(t) < v ? 1 : 0);
}

}  // namespace

void PcdSplat::draw(const std::vector<Point3d>& points, const Mat4& mvp, int width, int height, float radius) {
    const auto pixels = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    rgba.assign(pixels, 0u);
    depth.assign(pixels, std::numeric_limits<float>::infinity());
    if (pixels == 0) {
        return;
    }
    const float r2 = radius * radius;
    const float halfW = 0.5f * static_cast<float>(width);
    const float halfH = 0.5f * static_cast<float>(height);
    const auto& m = mvp;
    float* const nearest = depth.data();
    std::uint32_t* const out = rgba.data();
    for (const Point3d& p : points) {
        // Normalized device coordinates (the projection is orthographic:
        // the last row is (0, 0, 0, 1)); a centre outside the view is
        // clipped with its whole dot, as the GL clips points.
        const float nx = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
        const float ny = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
        if (!(nx >= -1.0f && nx <= 1.0f && ny >= -1.0f && ny <= 1.0f)) {
            continue;  // also drops NaN
        }
        const float d = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
        // The centre in window pixels (origin at the bottom left corner; the
        // centre of pixel (i, j) is at (i + 0.5, j + 0.5)).
        const float cx = (nx + 1.0f) * halfW;
        const float cy = (ny + 1.0f) * halfH;
        const int i0 = std::max(0, ceilInt(cx - radius - 0.5f));
        const int i1 = std::min(width - 1, floorInt(cx + radius - 0.5f));
        const int j0 = std::max(0, ceilInt(cy - radius - 0.5f));
        const int j1 = std::min(height - 1, floorInt(cy + radius - 0.5f));
        const std::uint32_t colour = p.attr | 0xFF000000u;
        for (int j = j0; j <= j1; ++j) {
            const float dy = static_cast<float>(j) + 0.5f - cy;
            const float rest = r2 - dy * dy;
            float* const depthRow = nearest + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
            std::uint32_t* const colourRow = out + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
            for (int i = i0; i <= i1; ++i) {
                const float dx = static_cast<float>(i) + 0.5f - cx;
                // Without branches: which pixels of the box a dot covers
                // and whether it is nearer are both hard to predict.
                const bool covers = (dx * dx <= rest) & (d < depthRow[i]);
                depthRow[i] = covers ? d : depthRow[i];
                colourRow[i] = covers ? colour : colourRow[i];
            }
        }
    }
}

}  // namespace qor
