// Ray casting of the floor, the wall, the box and the swinging sphere.
#include "scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::scene {

namespace {
constexpr double kFloorY = 900.0;   // camera height above the floor, mm (y points down)
constexpr double kWallZ = 4500.0;   // back wall distance, mm
constexpr double kBoxMin[3] = {-950.0, 300.0, 1800.0};
constexpr double kBoxMax[3] = {-350.0, 900.0, 2400.0};
constexpr double kSphereR = 350.0;  // mm
constexpr double kSphereY = kFloorY - kSphereR;
constexpr double kSphereZ = 2300.0;
constexpr double kSwing = 300.0;    // the sphere swings +-300 mm about x = 0
// The space the sphere sweeps, as a box.
constexpr double kSweepMin[3] = {-kSwing - kSphereR, kSphereY - kSphereR, kSphereZ - kSphereR};
constexpr double kSweepMax[3] = {kSwing + kSphereR, kSphereY + kSphereR, kSphereZ + kSphereR};

// Slab test of the ray (dx, dy, 1) against an axis-aligned box: the ray
// parameter where it enters (and the axis of that face), or false when it
// misses the box or the box lies behind the camera.
bool enterBox(double dx, double dy, const double (&lo)[3], const double (&hi)[3], double& tNear, int& axis) {
    const double d[3] = {dx, dy, 1.0};
    tNear = 0;
    double tFar = std::numeric_limits<double>::infinity();
    axis = 0;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12) {
            if (0 < lo[a] || 0 > hi[a]) {
                return false;
            }
            continue;
        }
        double t0 = lo[a] / d[a];
        double t1 = hi[a] / d[a];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = a;
        }
        tFar = std::min(tFar, t1);
    }
    return tNear <= tFar && tNear > 0;
}

void hitFloorAndWall(double dx, double dy, Hit& best) {
    if (dy > 1e-9) {  // floor, checkered every 500 mm
        const double t = kFloorY / dy;
        if (t < best.t && t < kWallZ) {
            const bool dark =
                (static_cast<long>(std::floor(dx * t / 500.0)) + static_cast<long>(std::floor(t / 500.0))) % 2 != 0;
            best = Hit{t, 0, -1, 0, dark ? 0.35 : 0.6};
        }
    }
    if (kWallZ < best.t) {
        best = Hit{kWallZ, 0, 0, -1, 0.7};
    }
}

void hitBox(double dx, double dy, Hit& best) {
    double tNear = 0;
    int axis = 0;
    if (!enterBox(dx, dy, kBoxMin, kBoxMax, tNear, axis) || tNear >= best.t) {
        return;  // the ray parameter is the z of the hit
    }
    const double d[3] = {dx, dy, 1.0};
    Hit h{tNear, 0, 0, 0, 0.8};
    (axis == 0 ? h.nx : axis == 1 ? h.ny : h.nz) = d[axis] > 0 ? -1 : 1;
    best = h;
}
}  // namespace

Hit castStatic(double dx, double dy) {
    Hit best;
    hitFloorAndWall(dx, dy, best);
    hitBox(dx, dy, best);
    return best;
}

void castSphere(double dx, double dy, double sx, Hit& best) {
    // |t d - c|^2 = r^2 with d = (dx, dy, 1).
    const double a = dx * dx + dy * dy + 1.0;
    const double b = dx * sx + dy * kSphereY + kSphereZ;
    const double c = sx * sx + kSphereY * kSphereY + kSphereZ * kSphereZ - kSphereR * kSphereR;
    const double disc = b * b - a * c;
    if (disc < 0) {
        return;
    }
    const double t = (b - std::sqrt(disc)) / a;
    if (t > 0 && t < best.t) {
        best = Hit{t, (t * dx - sx) / kSphereR, (t * dy - kSphereY) / kSphereR, (t - kSphereZ) / kSphereR, 0.9};
    }
}

double sphereCentreX(double phase) {
    return kSwing * std::sin(2.0 * std::numbers::pi * phase);
}

bool mayMeetSphere(double dx, double dy) {
    double t = 0;
    int axis = 0;
    return enterBox(dx, dy, kSweepMin, kSweepMax, t, axis);
}

}  // namespace qor::scene
