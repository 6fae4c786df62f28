// Orthographic camera of the point-cloud view.
#include "render/pcd_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor {

namespace {

constexpr float kEps = 1e-20f;    // keeps look-at axes apart from the up vector
constexpr float kNear = 10.0f;    // mm in front of the target's half range
constexpr float kMaxZoomQ = 5.0f; // zoom = 150 / q, q >= 5: zoom at most 30

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scaled(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector comes back unchanged rather than dividing by zero, so degenerate axes come out
// zero, not NaN.
Vec3 normalize(const Vec3& a) {
    const float n = std::sqrt(dot(a, a));
    return n > 0.0f ? scaled(a, 1.0f / n) : a;
}

// The look-at axes: forward F (eye to target), right S, up U.
struct Axes {
    Vec3 f, s, u;
};
// S = up × F and U = F × S, so U is a unit vector perpendicular to F even when `up` is not; with
// `up` parallel to F, both S and U come out zero.
Axes axes(const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3 f = normalize(sub(target, eye));
    const Vec3 s = normalize(cross(up, f));
    return {f, s, cross(f, s)};
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = 0.0f;
            for (int k = 0; k < 4; ++k) {
                v += a[i][k] * b[k][j];
            }
            r[i][j] = v;
        }
    }
    return r;
}

// Right-handed rotation by `angle` (radians) about the normalized `axis`.
Vec3 rotate(const Vec3& v, const Vec3& axis, float angle) {
    const Vec3 n = normalize(axis);
    const float x = n[0], y = n[1], z = n[2];
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    return {(x * x * t + c) * v[0] + (x * y * t - z * s) * v[1] + (x * z * t + y * s) * v[2],
            (x * y * t + z * s) * v[0] + (y * y * t + c) * v[1] + (y * z * t - x * s) * v[2],
            (x * z * t - y * s) * v[0] + (y * z * t + x * s) * v[1] + (z * z * t + c) * v[2]};
}

}  // namespace

// halfRange and extent are still 0 here, so the top eye sits 10 mm above the origin and the
// projection keeps its initial 10000 mm width.
PcdCamera::PcdCamera() { setViewType(kViewTop); }

void PcdCamera::setViewGeometry(float x, float y, float width, float height) {
    x0 = x;
    y0 = y;
    w = width;
    h = height;
    updateProjection();
    linesDirty = true;
    viewChanged = true;
}

// 9000 gives tan 45° = 1. Up to 90° the rays end at z = extent and x = extent · tan; above 90°
// they end at x = extent and z = extent / tan. Either way they stay within the grid's extent below
// 180°.
void PcdCamera::setFieldOfView(std::uint16_t hundredths) {
    tanHalf = std::tan(hundredths / 100.0 * 0.5 * std::numbers::pi / 180.0);
    wide = hundredths > 9000;
    updateReach();
    linesDirty = true;
    updateProjection();
}

void PcdCamera::setRangeMax(std::uint16_t mm) {
    // Rounds mm up to a whole number of intervals, with at least one. With interval 1000, 4500
    // gives 5000, 0 gives 1000 and 65535 gives 66000.
    extent = interval * ((std::max<int>(mm, 1) - 1) / interval + 1u);
    halfRange = static_cast<float>(mm) / 2.0f;
    updateReach();
    lines.clear();
    linesDirty = true;
    if (static_cast<float>(mm) != rangeMax) {
        rangeMax = static_cast<float>(mm);
        updateProjection();
    }
}

void PcdCamera::setGridInterval(std::uint16_t mm) {
    // A zero interval would divide by zero below and would never advance the grid loops.
    if (mm == 0) {
        return;
    }
    interval = mm;
    const auto rmax = static_cast<std::uint32_t>(rangeMax);
    extent = interval * ((std::max<std::uint32_t>(rmax, 1) - 1) / interval + 1u);
    updateReach();
    lines.clear();
    linesDirty = true;
}

// Each preset puts the eye r2 + kNear from the target (0, 0, r2). With a 4000 mm range the top eye
// is (0, 2010, 2000). updateProjection runs after updateMatrices because the projected width
// depends on the type.
void PcdCamera::setViewType(int viewType) {
    type = viewType;
    const float r2 = halfRange;
    switch (type) {
    case kViewTop:
        eyePos = {0.0f, r2 + kNear, r2 - kEps};
        upDir = {0.0f, kEps, 1.0f};
        break;
    case kViewLeft:
        eyePos = {-r2 - kNear, kEps, r2 - kEps};
        upDir = {0.0f, 1.0f, kEps};
        break;
    case kViewRight:
        eyePos = {r2 + kNear, kEps, r2 - kEps};
        upDir = {0.0f, 1.0f, kEps};
        break;
    default:  // front
        eyePos = {0.0f, kEps, -kNear};
        upDir = {0.0f, 1.0f, kEps};
        break;
    }
    targetPos = {0.0f, 0.0f, r2};
    zoomValue = 1.0f;
    updateMatrices();
    updateProjection();
    viewChanged = true;
}

void PcdCamera::resetView() { setViewType(type); }

void PcdCamera::zoomStep(bool closer) {
    // q = 150 / zoom moves by 5 per notch. From zoom 1 (q 150), one notch closer gives q 145,
    // which is zoom of about 1.034. q stops at 5; zooming out only grows q, so zoom stays above 0.
    const float q = 150.0f / zoomValue + (closer ? -5.0f : 5.0f);
    zoomValue = 150.0f / std::max(kMaxZoomQ, q);
    updateMvp();
    viewChanged = true;
}

void PcdCamera::pan(float dx, float dy) {
    const Axes a = axes(eyePos, targetPos, upDir);
    // k is millimetres per pixel: 10 for a 6000 mm range at zoom 1. Eye and target move together
    // along −S and U, so the view direction is kept and the scene follows the drag.
    const float k = rangeMax / (zoomValue * 600.0f);
    const Vec3 shift = scaled(sub(scaled(a.u, dy), scaled(a.s, dx)), k);
    eyePos = add(eyePos, shift);
    targetPos = add(targetPos, shift);
    updateMatrices();
    viewChanged = true;
}

void PcdCamera::orbit(float dx, float dy) {
    if (w <= 0.0f || h <= 0.0f) {
        return;  // no view on the screen yet
    }
    // The eye's offset from the target is rotated, so the target stays put and the distance is
    // kept. The right axis S is taken before the horizontal turn, and upDir tilts by the same
    // vertical angle.
    const Axes a = axes(eyePos, targetPos, upDir);
    const float horizontal = 2.0f * std::numbers::pi_v<float> * dx / w;
    const float vertical = std::numbers::pi_v<float> * dy / h;
    const Vec3 turned = rotate(sub(eyePos, targetPos), upDir, horizontal);
    upDir = rotate(upDir, a.s, vertical);
    eyePos = add(targetPos, rotate(turned, a.s, vertical));
    updateMatrices();
    viewChanged = true;
}

ScreenPoint PcdCamera::project(float x, float y, float z) const {
    // Row 3 of the MVP is (0, 0, 0, 1), so there is no division by w. NDC (0, 0) lands at (x0 +
    // w/2, y0 + h/2), and NDC y = 1 is the top edge y0.
    const auto row = [&](int r) { return mvpMat[r][0] * x + mvpMat[r][1] * y + mvpMat[r][2] * z + mvpMat[r][3]; };
    return {(row(0) + 1.0f) * 0.5f * w + x0, y0 + h - (row(1) + 1.0f) * 0.5f * h, row(2)};
}

void PcdCamera::buildRays(bool force, std::vector<ScreenLine>& out) {
    // linesStyle != 0 means the cache holds the grid, which must not come back as rays.
    if (force || linesDirty || viewChanged || linesStyle != 0) {
        const auto e = static_cast<float>(extent);
        const float x = wide ? e : reach;
        const float z = wide ? reach : e;
        emit({{Vec3{0, 0, 0}, Vec3{x, 0, z}}, {Vec3{0, 0, 0}, Vec3{-x, 0, z}}}, out);
        linesStyle = 0;
        return;
    }
    out = lines;
}

void PcdCamera::buildGrid(bool force, std::vector<ScreenLine>& out) {
    if (force || linesDirty || viewChanged || linesStyle != 1) {
        const auto e = static_cast<float>(extent);
        // Lines along z run at x = 0, ±interval, … ±extent; lines along x run at z = 0, interval,
        // … extent. With extent 3000 and interval 1000 that is 7 + 4 = 11 segments.
        std::vector<std::array<Vec3, 2>> segments{{Vec3{0, 0, 0}, Vec3{0, 0, e}}};
        for (std::uint32_t c = interval; c <= extent; c += interval) {
            const auto cf = static_cast<float>(c);
            segments.push_back({Vec3{cf, 0, 0}, Vec3{cf, 0, e}});
            segments.push_back({Vec3{-cf, 0, 0}, Vec3{-cf, 0, e}});
        }
        for (std::uint32_t c = 0; c <= extent; c += interval) {
            const auto cf = static_cast<float>(c);
            segments.push_back({Vec3{-e, 0, cf}, Vec3{e, 0, cf}});
        }
        emit(segments, out);
        linesStyle = 1;
        return;
    }
    out = lines;
}

std::array<ScreenLine, 3> PcdCamera::buildAxes() const {
    const float length = 0.5f * static_cast<float>(interval);
    const ScreenPoint o = project(0.0f, 0.0f, 0.0f);
    const ScreenPoint x = project(length, 0.0f, 0.0f);
    const ScreenPoint y = project(0.0f, length, 0.0f);
    const ScreenPoint z = project(0.0f, 0.0f, length);
    return {ScreenLine{o.x, o.y, x.x, x.y}, ScreenLine{o.x, o.y, y.x, y.y}, ScreenLine{o.x, o.y, z.x, z.y}};
}

void PcdCamera::emit(const std::vector<std::array<Vec3, 2>>& segments, std::vector<ScreenLine>& out) {
    lines.clear();
    for (const auto& [a, b] : segments) {
        const ScreenPoint p = project(a[0], a[1], a[2]);
        const ScreenPoint q = project(b[0], b[1], b[2]);
        lines.push_back({p.x, p.y, q.x, q.y});
    }
    linesDirty = false;
    out = lines;
}

void PcdCamera::updateReach() {
    const double e = extent;
    reach = static_cast<float>(wide ? e / tanHalf : e * tanHalf);
}

void PcdCamera::updateProjection() {
    // Side views fit the range and the others fit the grid's width −extent..extent, plus 9%:
    // extent 5000 gives orthoW 10900. Eye distance d maps to depth (kNear − d) / (kNear −
    // rangeMax), so kNear goes to 0 and rangeMax to 1. A zero denominator is replaced by −1.
    const float span = (type == kViewLeft || type == kViewRight) ? rangeMax : 2.0f * static_cast<float>(extent);
    if (span > 0.0f) {
        orthoW = 1.09f * span;
    }
    orthoH = (w > 0.0f && h > 0.0f) ? orthoW * h / w : orthoW;
    const float depth = kNear - rangeMax == 0.0f ? -1.0f : kNear - rangeMax;
    proj = Mat4{};
    proj[0][0] = 2.0f / orthoW;
    proj[1][1] = 2.0f / orthoH;
    proj[2][2] = -1.0f / depth;
    proj[2][3] = kNear / depth;
    proj[3][3] = 1.0f;
    updateMatrices();
}

void PcdCamera::updateMatrices() {
    const Axes a = axes(eyePos, targetPos, upDir);
    // The rows are S, U and F with translation −axis·eye. The eye goes to the origin and forward
    // goes to +z, so depth grows away from the eye.
    const Mat4 view{{{a.s[0], a.s[1], a.s[2], -dot(a.s, eyePos)},
                     {a.u[0], a.u[1], a.u[2], -dot(a.u, eyePos)},
                     {a.f[0], a.f[1], a.f[2], -dot(a.f, eyePos)},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
    projView = multiply(proj, view);
    updateMvp();
}

void PcdCamera::updateMvp() {
    mvpMat = projView;
    // Scaling rows 0–2 zooms about the view's centre; row 3 stays (0, 0, 0, 1).
    for (int r = 0; r < 3; ++r) {
        for (float& v : mvpMat[r]) {
            v *= zoomValue;
        }
    }
}

}  // namespace qor
