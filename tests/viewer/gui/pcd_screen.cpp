#include "pcd_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <cstdio>

namespace qor::viewer::test {

namespace {

// Pixel i covers [i, i + 1): a blob around screen point p has its pixels'
// mean index near p - 0.5.
constexpr double kPixelCentre = 0.5;

bool anyPixel(const Screenshot& shot, int cx, int cy, int reach, bool (*test)(std::uint32_t)) {
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && test(shot.at(x, y))) {
                return true;
            }
        }
    }
    return false;
}

// Whether a pixel shows a colour of the depth table rather than a grey
// (background, lines, text).
bool coloured(std::uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) > 40;
}

// Distance in pixels from the centre of pixel (x, y) to segment l.
float distanceToLine(int x, int y, const ScreenLine& l) {
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    const float dx = l.x1 - l.x0;
    const float dy = l.y1 - l.y0;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0.0f ? std::clamp(((px - l.x0) * dx + (py - l.y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (l.x0 + t * dx), py - (l.y0 + t * dy));
}

}  // namespace

PcdCamera viewCamera(const Record::RecInfoParam& info, int type) {
    const PixelRect& r = kImageWindow1;
    PcdCamera cam;
    cam.setViewGeometry(static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1 - r.x0),
                        static_cast<float>(r.y1 - r.y0));
    cam.setFieldOfView(info.fov.horz);
    cam.setRangeMax(info.mode.range.max);
    cam.setViewType(type);
    return cam;
}

bool pointsAt(const Screenshot& shot, const PcdCamera& cam, const std::vector<KnownPoint>& points,
              double tolerance, std::string& why) {
    std::ostringstream out;
    bool all = true;
    for (const KnownPoint& p : points) {
        const ScreenPoint s = cam.project(p.x, p.y, p.z);
        const ColourArea a = area(shot, p.rgba, kPcdClip, 3);
        const double dx = a.meanX - (s.x - kPixelCentre);
        const double dy = a.meanY - (s.y - kPixelCentre);
        const bool ok = a.count > 0 && std::abs(dx) <= tolerance && std::abs(dy) <= tolerance;
        all = all && ok;
        out << "point (" << p.x << ", " << p.y << ", " << p.z << "): expected at (" << s.x << ", " << s.y << "), "
            << a.count << " pixels around (" << a.meanX << ", " << a.meanY << ")\n";
    }
    why = out.str();
    return all;
}

CloudMatch compareCloud(const Screenshot& shot, const PcdCamera& cam, const std::vector<KnownPoint>& points) {
    // Pixels at the clip rectangle's edges are left out: Dear ImGui clips
    // the dots there.
    const PixelRect r{kPcdClip.x0 + 2, kPcdClip.y0 + 2, kPcdClip.x1 - 2, kPcdClip.y1 - 2};
    const int w = r.x1 - r.x0;
    const int h = r.y1 - r.y0;
    struct Nearest {
        float depth = std::numeric_limits<float>::infinity();
        std::uint32_t rgba = 0;
    };
    std::vector<Nearest> nearest(static_cast<std::size_t>(w) * h);
    for (const KnownPoint& p : points) {
        const ScreenPoint s = cam.project(p.x, p.y, p.z);
        // A dot of radius 1 covers the pixels whose centres lie within
        // 1 of its centre (a diamond of four vertices).
        for (int py = static_cast<int>(std::floor(s.y - 1.5f)); py <= static_cast<int>(std::floor(s.y + 0.5f)); ++py) {
            for (int px = static_cast<int>(std::floor(s.x - 1.5f)); px <= static_cast<int>(std::floor(s.x + 0.5f));
                 ++px) {
                if (px < r.x0 || py < r.y0 || px >= r.x1 || py >= r.y1 ||
                    std::abs(px + 0.5f - s.x) + std::abs(py + 0.5f - s.y) > 1.0f) {
                    continue;
                }
                Nearest& n = nearest[static_cast<std::size_t>(py - r.y0) * w + (px - r.x0)];
                if (s.depth < n.depth) {
                    n = {s.depth, p.rgba};
                }
            }
        }
    }
    // A dot of radius 1 is a polygon of a few pixels whose coverage depends
    // on how the rasteriser rounds its edges. A pixel therefore matches when
    // it shows the colour expected at itself or at one of its eight
    // neighbours, and a coloured pixel is stray only when no dot covers it
    // or a neighbour.
    const auto at = [&](int x, int y) -> const Nearest* {
        if (x < r.x0 || y < r.y0 || x >= r.x1 || y >= r.y1) {
            return nullptr;
        }
        const Nearest& n = nearest[static_cast<std::size_t>(y - r.y0) * w + (x - r.x0)];
        return std::isinf(n.depth) ? nullptr : &n;
    };
    // The coloured x/y/z axes at the origin are drawn over the cloud: their
    // pixels are no stray dots.
    const auto axes = cam.buildAxes();
    const auto onAxis = [&](int x, int y) {
        return std::any_of(axes.begin(), axes.end(), [&](const ScreenLine& l) { return distanceToLine(x, y, l) < 3.0f; });
    };
    CloudMatch m;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            const std::uint32_t p = shot.at(x, y);
            bool covered = false;
            bool shows = false;
            for (int ny = y - 1; ny <= y + 1; ++ny) {
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    if (const Nearest* n = at(nx, ny)) {
                        covered = true;
                        shows = shows || near(p, n->rgba, 3);
                    }
                }
            }
            if (at(x, y) != nullptr) {
                ++m.expected;
                m.matched += shows ? 1 : 0;
            } else if (!covered && coloured(p) && !onAxis(x, y)) {
                ++m.stray;
            }
        }
    }
    return m;
}

bool lineNear(const Screenshot& shot, const PcdCamera& cam, float x, float y, float z) {
    const ScreenPoint s = cam.project(x, y, z);
    return anyPixel(shot, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)), 2, whiteish);
}

bool noLineNear(const Screenshot& shot, float sx, float sy) {
    return !anyPixel(shot, static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)), 3, whiteish);
}

}  // namespace qor::viewer::test
