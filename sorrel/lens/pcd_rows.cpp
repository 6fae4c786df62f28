#include "lens/pcd_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>

namespace qor::pcd {

namespace {

std::atomic<Simd> simdLimit{Simd::Avx512};

inline bool validDepth(std::uint16_t d) { return static_cast<std::uint16_t>(d - 1u) < 0xFFFEu; }

// ---- portable forms: one point at a time -----------------------------------

inline void cameraPoint(std::uint16_t d, float rayX, float rayY, Point3d& p) {
    if (!validDepth(d)) {
        p.attr = kInvalidPoint;  // x, y and z stay as they are
        return;
    }
    const float z = static_cast<float>(d);
    p = Point3d{0, z * rayX, z * rayY, z};
}

inline void worldPoint(const WorldPlacement& w, std::uint16_t d, float rayX, float rayY, Point3d& p) {
    if (!validDepth(d)) {
        p.attr = kInvalidPoint;
        return;
    }
    const float z0 = static_cast<float>(d);
    const double x0 = z0 * rayX;  // the camera point, float, then widened
    const double y0 = z0 * rayY;
    const double z0d = z0;
    const double y1 = static_cast<float>(y0 * w.cosX - z0d * w.sinX);
    const double z1 = static_cast<float>(y0 * w.sinX + z0d * w.cosX);
    const double x1 = static_cast<float>(x0 * w.cosY + z1 * w.sinY);
    const float z2 = static_cast<float>(z1 * w.cosY - x0 * w.sinY);
    const float x2 = static_cast<float>(x1 * w.cosZ - y1 * w.sinZ);
    const float y2 = static_cast<float>(x1 * w.sinZ + y1 * w.cosZ);
    p = Point3d{0, w.ox + x2, w.oy + y2, w.oz + z2};
}

void cameraRowBase(const std::uint16_t* depth, const float* rayX, float rayY, Point3d* out, std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        cameraPoint(depth[j], rayX[j], rayY, out[j]);
    }
}

void worldRowBase(const WorldPlacement& w, const std::uint16_t* depth, const float* rayX, float rayY, Point3d* out,
                  std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        worldPoint(w, depth[j], rayX[j], rayY, out[j]);
    }
}

// ---- AVX2 forms: eight points at a time ------------------------------------

// Eight depth samples as floats, and the mask of the invalid ones (all
// ones in an invalid lane, which is also the attr of an invalid point).
struct Samples {
    __m256 z;
    __m256i invalid;
};

__attribute__((target("avx2"))) inline Samples loadSamples(const std::uint16_t* depth) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
    // 0 or 0xFFFF; the 16-bit mask widens to 32 bits by sign extension.
    const __m128i invalid = _mm_or_si128(_mm_cmpeq_epi16(raw, _mm_setzero_si128()), _mm_cmpeq_epi16(raw, _mm_set1_epi16(-1)));
    return Samples{_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(raw)), _mm256_cvtepi16_epi32(invalid)};
}

// Interleaves attr, x, y, z of eight points into the 16-byte points at
// `out` (128 bytes). Where a lane is invalid, x, y and z of the point
// already there are kept.
__attribute__((target("avx2"))) inline void storePoints(__m256i invalid, __m256 x, __m256 y, __m256 z,
                                                        Point3d* out) {
    const __m256 a = _mm256_castsi256_ps(invalid);
    const __m256 ax01 = _mm256_unpacklo_ps(a, x);  // a0 x0 a1 x1 | a4 x4 a5 x5
    const __m256 ax23 = _mm256_unpackhi_ps(a, x);  // a2 x2 a3 x3 | a6 x6 a7 x7
    const __m256 yz01 = _mm256_unpacklo_ps(y, z);
    const __m256 yz23 = _mm256_unpackhi_ps(y, z);
    const __m256 p04 = _mm256_shuffle_ps(ax01, yz01, 0x44);  // point 0 | point 4
    const __m256 p15 = _mm256_shuffle_ps(ax01, yz01, 0xEE);
    const __m256 p26 = _mm256_shuffle_ps(ax23, yz23, 0x44);
    const __m256 p37 = _mm256_shuffle_ps(ax23, yz23, 0xEE);
    __m256 pts[4] = {
        _mm256_permute2f128_ps(p04, p15, 0x20),  // points 0, 1
        _mm256_permute2f128_ps(p26, p37, 0x20),  // points 2, 3
        _mm256_permute2f128_ps(p04, p15, 0x31),  // points 4, 5
        _mm256_permute2f128_ps(p26, p37, 0x31),  // points 6, 7
    };
    float* dst = reinterpret_cast<float*>(out);
    if (!_mm256_testz_si256(invalid, invalid)) {
        // Only here are the old points read: keep their x, y, z under the
        // invalid lanes (the attr lane already holds kInvalidPoint).
        const __m256 keepXyz = _mm256_castsi256_ps(_mm256_setr_epi32(0, -1, -1, -1, 0, -1, -1, -1));
        for (int k = 0; k < 4; ++k) {
            const __m256i lanes = _mm256_setr_epi32(2 * k, 2 * k, 2 * k, 2 * k, 2 * k + 1, 2 * k + 1, 2 * k + 1,
                                                    2 * k + 1);
            const __m256 keep = _mm256_and_ps(_mm256_permutevar8x32_ps(a, lanes), keepXyz);
            pts[k] = _mm256_blendv_ps(pts[k], _mm256_loadu_ps(dst + 8 * k), keep);
        }
    }
    for (int k = 0; k < 4; ++k) {
        _mm256_storeu_ps(dst + 8 * k, pts[k]);
    }
}

__attribute__((target("avx2"))) void cameraRowAvx2(const std::uint16_t* depth, const float* rayX, float rayY,
                                                   Point3d* out, std::size_t width) {
    const __m256 ry = _mm256_set1_ps(rayY);
    std::size_t j = 0;
    for (; j + 8 <= width; j += 8) {
        const Samples s = loadSamples(depth + j);
        storePoints(s.invalid, _mm256_mul_ps(s.z, _mm256_loadu_ps(rayX + j)), _mm256_mul_ps(s.z, ry), s.z, out + j);
    }
    cameraRowBase(depth + j, rayX + j, rayY, out + j, width - j);
}

// a * b - c * d and a * b + c * d in double, rounded to float and widened
// again: one step of the rotation.
__attribute__((target("avx2"))) inline __m256d mulSubRound(__m256d a, __m256d b, __m256d c, __m256d d) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(a, b), _mm256_mul_pd(c, d))));
}
__attribute__((target("avx2"))) inline __m256d mulAddRound(__m256d a, __m256d b, __m256d c, __m256d d) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(a, b), _mm256_mul_pd(c, d))));
}

// The row's y ray factor and the origin, in every lane.
struct RowConstants {
    __m256 ry, ox, oy, oz;
};

__attribute__((target("avx2"))) inline RowConstants rowConstants(const WorldPlacement& w, float rayY) {
    return RowConstants{_mm256_set1_ps(rayY), _mm256_set1_ps(w.ox), _mm256_set1_ps(w.oy), _mm256_set1_ps(w.oz)};
}

struct Rotation {
    __m256d sinX, cosX, sinY, cosY, sinZ, cosZ;
};

// The rotation of four camera points (floats), as in worldPoint.
__attribute__((target("avx2"))) inline void rotate4(const Rotation& r, __m128 x0f, __m128 y0f, __m128 z0f,
                                                    __m128& x2, __m128& y2, __m128& z2) {
    const __m256d x0 = _mm256_cvtps_pd(x0f);
    const __m256d y0 = _mm256_cvtps_pd(y0f);
    const __m256d z0 = _mm256_cvtps_pd(z0f);
    const __m256d y1 = mulSubRound(y0, r.cosX, z0, r.sinX);
    const __m256d z1 = mulAddRound(y0, r.sinX, z0, r.cosX);
    const __m256d x1 = mulAddRound(x0, r.cosY, z1, r.sinY);
    z2 = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(z1, r.cosY), _mm256_mul_pd(x0, r.sinY)));
    x2 = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(x1, r.cosZ), _mm256_mul_pd(y1, r.sinZ)));
    y2 = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(x1, r.sinZ), _mm256_mul_pd(y1, r.cosZ)));
}

__attribute__((target("avx2"))) void worldRowAvx2(const WorldPlacement& w, const std::uint16_t* depth,
                                                  const float* rayX, float rayY, Point3d* out, std::size_t width) {
    const Rotation r{_mm256_set1_pd(w.sinX), _mm256_set1_pd(w.cosX), _mm256_set1_pd(w.sinY),
                     _mm256_set1_pd(w.cosY), _mm256_set1_pd(w.sinZ), _mm256_set1_pd(w.cosZ)};
    const RowConstants k = rowConstants(w, rayY);
    std::size_t j = 0;
    for (; j + 8 <= width; j += 8) {
        const Samples s = loadSamples(depth + j);
        const __m256 x0 = _mm256_mul_ps(s.z, _mm256_loadu_ps(rayX + j));
        const __m256 y0 = _mm256_mul_ps(s.z, k.ry);
        __m128 xLo, yLo, zLo, xHi, yHi, zHi;
        rotate4(r, _mm256_castps256_ps128(x0), _mm256_castps256_ps128(y0), _mm256_castps256_ps128(s.z), xLo, yLo,
                zLo);
        rotate4(r, _mm256_extractf128_ps(x0, 1), _mm256_extractf128_ps(y0, 1), _mm256_extractf128_ps(s.z, 1), xHi,
                yHi, zHi);
        const __m256 x = _mm256_add_ps(k.ox, _mm256_set_m128(xHi, xLo));
        const __m256 y = _mm256_add_ps(k.oy, _mm256_set_m128(yHi, yLo));
        const __m256 z = _mm256_add_ps(k.oz, _mm256_set_m128(zHi, zLo));
        storePoints(s.invalid, x, y, z, out + j);
    }
    worldRowBase(w, depth + j, rayX + j, rayY, out + j, width - j);
}

// AVX-512: the eight points' doubles in one register each, half the
// instructions of the AVX2 form for the rotation, which dominates the world
// kernel. Same operations in the same order: bit-identical results. The
// float work around the rotation (depth to float, ray products, origin,
// interleaving into points) runs sixteen points to a register.
#define SORREL_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,bmi2")))

// GCC 12's AVX-512 intrinsics start many results from an undefined
// register, which its uninitialised-use analysis reports once they are
// inlined here; the values are never read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Float to double and back, all eight lanes.
SORREL_AVX512 inline __m512d widen8(__m256 v) { return _mm512_maskz_cvtps_pd(0xFF, v); }
SORREL_AVX512 inline __m256 narrow8(__m512d v) { return _mm512_maskz_cvtpd_ps(0xFF, v); }

SORREL_AVX512 inline __m256 mulSub8(__m512d a, __m512d b, __m512d c, __m512d d) {
    return narrow8(_mm512_sub_pd(_mm512_mul_pd(a, b), _mm512_mul_pd(c, d)));
}
SORREL_AVX512 inline __m256 mulAdd8(__m512d a, __m512d b, __m512d c, __m512d d) {
    return narrow8(_mm512_add_pd(_mm512_mul_pd(a, b), _mm512_mul_pd(c, d)));
}

struct Placement {
    __m512d sinX, cosX, sinY, cosY, sinZ, cosZ;
    __m512 ry, ox, oy, oz;
};

// Camera point (x0, y0, z0) to world point (x2, y2, z2) of eight lanes,
// without the origin.
struct Rotated8 {
    __m256 x2, y2, z2;
};
SORREL_AVX512 inline Rotated8 rotate8(const Placement& w, __m256 x0f, __m256 y0f, __m256 z0f) {
    const __m512d x0 = widen8(x0f);
    const __m512d y0 = widen8(y0f);
    const __m512d z0 = widen8(z0f);
    const __m512d y1 = widen8(mulSub8(y0, w.cosX, z0, w.sinX));
    const __m512d z1 = widen8(mulAdd8(y0, w.sinX, z0, w.cosX));
    const __m512d x1 = widen8(mulAdd8(x0, w.cosY, z1, w.sinY));
    return Rotated8{mulSub8(x1, w.cosZ, y1, w.sinZ), mulAdd8(x1, w.sinZ, y1, w.cosZ), mulSub8(z1, w.cosY, x0, w.sinY)};
}

SORREL_AVX512 inline __m512 join(__m256 lo, __m256 hi) {
    return _mm512_insertf32x8(_mm512_castps256_ps512(lo), hi, 1);
}

// Sixteen points, taken transposed: point 4i + L in lane i of the 128-bit
// lane L (depth and column factors are permuted on load), so that in-lane
// unpacks alone interleave attr, x, y, z into whole points: lane L of the
// k-th result then holds point 4k + L.
struct Camera16 {
    unsigned valid;  // bit j: sample j is valid (natural order)
    __m512 attr;     // all ones in the lanes of invalid samples: their attr
    __m512 x0, y0, z0;
};

SORREL_AVX512 inline Camera16 camera16(const Placement& w, const std::uint16_t* depth, const float* rayX) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth));
    // Valid: d - 1 < 0xFFFE.
    const unsigned valid =
        _mm256_cmplt_epu16_mask(_mm256_sub_epi16(raw, _mm256_set1_epi16(1)), _mm256_set1_epi16(-2));
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i d = _mm512_permutexvar_epi32(order, _mm512_cvtepu16_epi32(raw));
    const __m512 attr = _mm512_castsi512_ps(_mm512_movm_epi32(
        _mm512_cmpge_epu32_mask(_mm512_sub_epi32(d, _mm512_set1_epi32(1)), _mm512_set1_epi32(0xFFFE))));
    const __m512 z = _mm512_cvtepi32_ps(d);
    const __m512 x = _mm512_mul_ps(z, _mm512_permutexvar_ps(order, _mm512_loadu_ps(rayX)));
    return Camera16{valid, attr, x, _mm512_mul_ps(z, w.ry), z};
}

// Shifts the rotated points by the origin and writes them to out[0..16).
// Points with an invalid sample write only their attr (masked stores), so
// the old points are never read; sixteen valid samples, the common case,
// use plain stores, which are cheaper.
SORREL_AVX512 inline void storeWorld16(const Placement& w, const Camera16& c, const Rotated8& lo, const Rotated8& hi,
                                       Point3d* out) {
    const __m512 x = _mm512_add_ps(w.ox, join(lo.x2, hi.x2));
    const __m512 y = _mm512_add_ps(w.oy, join(lo.y2, hi.y2));
    const __m512 z = _mm512_add_ps(w.oz, join(lo.z2, hi.z2));
    const __m512d axLo = _mm512_castps_pd(_mm512_unpacklo_ps(c.attr, x));
    const __m512d axHi = _mm512_castps_pd(_mm512_unpackhi_ps(c.attr, x));
    const __m512d yzLo = _mm512_castps_pd(_mm512_unpacklo_ps(y, z));
    const __m512d yzHi = _mm512_castps_pd(_mm512_unpackhi_ps(y, z));
    const __m512 p0 = _mm512_castpd_ps(_mm512_unpacklo_pd(axLo, yzLo));  // points 0..3
    const __m512 p1 = _mm512_castpd_ps(_mm512_unpackhi_pd(axLo, yzLo));  // points 4..7
    const __m512 p2 = _mm512_castpd_ps(_mm512_unpacklo_pd(axHi, yzHi));  // points 8..11
    const __m512 p3 = _mm512_castpd_ps(_mm512_unpackhi_pd(axHi, yzHi));  // points 12..15
    float* dst = reinterpret_cast<float*>(out);
    if (c.valid == 0xFFFF) {
        _mm512_storeu_ps(dst, p0);
        _mm512_storeu_ps(dst + 16, p1);
        _mm512_storeu_ps(dst + 32, p2);
        _mm512_storeu_ps(dst + 48, p3);
    } else {
        // Every attr, and x, y, z of the valid points: valid bit j spread
        // to bit 4j, then to bits 4j+1..4j+3.
        const std::uint64_t keep = _pdep_u64(c.valid, 0x1111111111111111u) * 0xEu | 0x1111111111111111u;
        _mm512_mask_storeu_ps(dst, static_cast<__mmask16>(keep), p0);
        _mm512_mask_storeu_ps(dst + 16, static_cast<__mmask16>(keep >> 16), p1);
        _mm512_mask_storeu_ps(dst + 32, static_cast<__mmask16>(keep >> 32), p2);
        _mm512_mask_storeu_ps(dst + 48, static_cast<__mmask16>(keep >> 48), p3);
    }
}

// The world points of depth[0..16N) at out[0..16N). Each eight points'
// rotation is one long dependent chain (three roundings to float and
// widenings back between its steps); written side by side, 2N independent
// chains fill the processor's window, where one after the other they
// leave most of it waiting.
template <int N>
SORREL_AVX512 inline void worldGroups(const Placement& w, const std::uint16_t* depth, const float* rayX,
                                      Point3d* out) {
    Camera16 c[N];
    Rotated8 lo[N], hi[N];
#pragma GCC unroll 8
    for (int g = 0; g < N; ++g) {
        c[g] = camera16(w, depth + 16 * g, rayX + 16 * g);
    }
#pragma GCC unroll 8
    for (int g = 0; g < N; ++g) {
        lo[g] = rotate8(w, _mm512_castps512_ps256(c[g].x0), _mm512_castps512_ps256(c[g].y0),
                        _mm512_castps512_ps256(c[g].z0));
        hi[g] = rotate8(w, _mm512_extractf32x8_ps(c[g].x0, 1), _mm512_extractf32x8_ps(c[g].y0, 1),
                        _mm512_extractf32x8_ps(c[g].z0, 1));
    }
#pragma GCC unroll 8
    for (int g = 0; g < N; ++g) {
        storeWorld16(w, c[g], lo[g], hi[g], out + 16 * g);
    }
}

SORREL_AVX512 void worldRowAvx512(const WorldPlacement& w, const std::uint16_t* depth, const float* rayX, float rayY,
                                  Point3d* out, std::size_t width) {
    const Placement p{_mm512_set1_pd(w.sinX), _mm512_set1_pd(w.cosX), _mm512_set1_pd(w.sinY),
                      _mm512_set1_pd(w.cosY), _mm512_set1_pd(w.sinZ), _mm512_set1_pd(w.cosZ),
                      _mm512_set1_ps(rayY),   _mm512_set1_ps(w.ox),   _mm512_set1_ps(w.oy),
                      _mm512_set1_ps(w.oz)};
    // Four groups of sixteen a step measured fastest (five as fast, six
    // slower: the registers run out).
    std::size_t j = 0;
    for (; j + 64 <= width; j += 64) {
        worldGroups<4>(p, depth + j, rayX + j, out + j);
    }
    for (; j + 16 <= width; j += 16) {
        worldGroups<1>(p, depth + j, rayX + j, out + j);
    }
    // Fewer than sixteen left: the AVX2 form, then the portable one, with
    // the same roundings.
    worldRowAvx2(w, depth + j, rayX + j, rayY, out + j, width - j);
}

#pragma GCC diagnostic pop
#undef SORREL_AVX512

}  // namespace

Simd simdLevel() {
    // The AVX-512 form also uses the byte/word, dword and vector-length
    // extensions and BMI2, which every processor with AVX-512 but the first
    // Xeon Phi has.
    static const Simd best = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                     __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                                     __builtin_cpu_supports("bmi2")
                                 ? Simd::Avx512
                             : __builtin_cpu_supports("avx2")  ? Simd::Avx2
                                                               : Simd::Portable;
    return std::min(best, simdLimit.load(std::memory_order_relaxed));
}

void limitSimd(Simd widest) { simdLimit = widest; }

void cameraRow(const std::uint16_t* depth, const float* rayX, float rayY, Point3d* out, std::size_t width) {
    if (simdLevel() >= Simd::Avx2) {
        cameraRowAvx2(depth, rayX, rayY, out, width);
    } else {
        cameraRowBase(depth, rayX, rayY, out, width);
    }
}

void worldRow(const WorldPlacement& w, const std::uint16_t* depth, const float* rayX, float rayY, Point3d* out,
              std::size_t width) {
    const Simd simd = simdLevel();
    if (simd == Simd::Avx512) {
        worldRowAvx512(w, depth, rayX, rayY, out, width);
    } else if (simd == Simd::Avx2) {
        worldRowAvx2(w, depth, rayX, rayY, out, width);
    } else {
        worldRowBase(w, depth, rayX, rayY, out, width);
    }
}

}  // namespace qor::pcd
