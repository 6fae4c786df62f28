// The scene's geometry: a checkered floor, a back wall, a box and a sphere
// that swings from side to side, and what a ray from the camera meets first.
//
// Camera coordinates: x right, y down, z forward, millimetres. A ray is
// (dx, dy, 1) from the camera's centre, so the parameter of a hit is its z.
#pragma once

#include <limits>

namespace qor::scene {

struct Hit {
    double t = std::numeric_limits<double>::infinity();  // z of the hit, mm
    double nx = 0, ny = 0, nz = -1;                       // surface normal, unit length
    double albedo = 0;                                    // share of the light sent back, 0-1
};

// The nearest of the floor, the wall and the box (nothing of them moves).
Hit castStatic(double dx, double dy);

// Replaces `best` with the sphere, centred at x = `sphereX`, when the ray
// meets the sphere nearer than `best`.
void castSphere(double dx, double dy, double sphereX, Hit& best);

// Centre x of the sphere, mm, at `phase` (swing periods since frame 0).
double sphereCentreX(double phase);

// Whether the ray can meet the sphere anywhere on its swing.
bool mayMeetSphere(double dx, double dy);

}  // namespace qor::scene
