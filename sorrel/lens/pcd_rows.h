// Row kernels of the point-cloud conversion.
//
// A row of depth samples becomes a row of points. The ray factor of a
// point is the product of a per-column factor (x) and a per-row factor (y):
// (column - cx) / focal does not depend on the row, (cy - row) / focal not
// on the column, so a row reads its depth samples, one table of column
// factors and one number, instead of two sensor-sized tables.
//
// Valid samples (0 < d < 0xFFFF) write their whole point; an invalid sample
// writes only attr = kInvalidPoint and leaves x, y and z as they were. The
// kernels therefore read a point only where an invalid sample has to keep
// it, and otherwise only write.
//
// Each kernel comes in a portable form and an AVX2 form (eight points at a
// time), the world kernel also in an AVX-512 form (the rotation's doubles
// eight at a time), all with the same roundings: the results are
// bit-identical, and the form is chosen at run time.
#pragma once

#include <sorrel/types.h>

#include <cstddef>
#include <cstdint>

namespace qor::pcd {

// The world placement in the form the world kernel uses: the sines and
// cosines of the three angles (double) and the origin (mm).
struct WorldPlacement {
    double sinX, cosX, sinY, cosY, sinZ, cosZ;
    float ox, oy, oz;
};

// Camera coordinates: x = d * rayX[j], y = d * rayY, z = d (float).
void cameraRow(const std::uint16_t* depth, const float* rayX, float rayY, Point3d* out, std::size_t width);

// World coordinates of the camera point (x0, y0, z0) of each valid sample:
// rotated about x, then y, then z, every product in double precision and
// each intermediate rounded to float, then shifted by the origin.
void worldRow(const WorldPlacement& w, const std::uint16_t* depth, const float* rayX, float rayY, Point3d* out,
              std::size_t width);

// The instruction set the kernels run with: the widest the processor has,
// unless limited. Tests limit it to check every form.
enum class Simd { Portable, Avx2, Avx512 };
Simd simdLevel();
void limitSimd(Simd widest);

}  // namespace qor::pcd
