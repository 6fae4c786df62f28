// Flying-pixel removal.
//
// Rule, for ksize k in {3, 5}, r = k / 2, threshold T:
//  - only valid samples (1 .. 0xFFFE) can be removed; all decisions are made
//    on the input, so removing one sample never affects another decision;
//  - the neighbours of (x, y) are the samples at (x + dx, y + dy) with
//    |dx|, |dy| <= r other than the centre, or with fast_proc only those on
//    the same row or column (dx == 0 or dy == 0: 4r samples instead of
//    k*k - 1); neighbours outside the plane and invalid ones are ignored;
//  - a valid neighbour q is far from the centre p when, with
//    hi = max(Dp, Dq) and lo = min(Dp, Dq):
//      log_eval off:  hi - lo > T                (T in mm)
//      log_eval on:   (hi - lo) * 1000 > lo * T  (T in mm per metre: the
//                     jump relative to the nearer distance, so the same
//                     value of T suits near and far objects);
//  - p is set to 0xFFFF when it has at least one valid neighbour and at least
//    half of its valid neighbours are far (2 * far >= valid).
// A sample on the edge of a solid surface keeps more than half of its
// neighbours on that surface and stays; a sample between foreground and
// background is far from both sides and goes.
#include "flying_pixel_filter.h"

#include "sort_network.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace qor::smoothing {

namespace {

inline bool isFar(std::uint32_t p, std::uint32_t q, std::uint32_t threshold, bool logEval) {
    const std::uint32_t hi = std::max(p, q);
    const std::uint32_t lo = std::min(p, q);
    // (hi - lo) * 1000 < 2^26 and lo * T < 2^32: no overflow in 32 bits.
    return logEval ? (hi - lo) * 1000u > lo * threshold : hi - lo > threshold;
}

}  // namespace

void flyingPixelPlain(const Plane& src, const FlyingPixelParams& params, const RowBand& out) {
    const int r = params.ksize / 2;
    for (int y = out.y0; y < out.y1; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const std::uint16_t p = src.at(x, y);
            std::uint16_t result = p;
            if (isValid(p)) {
                int valid = 0;
                int far = 0;
                for (int dy = -r; dy <= r; ++dy) {
                    for (int dx = -r; dx <= r; ++dx) {
                        const int xx = x + dx;
                        const int yy = y + dy;
                        if ((dx == 0 && dy == 0) || (params.fast_proc && dx != 0 && dy != 0) || xx < 0 ||
                            yy < 0 || xx >= src.width || yy >= src.height) {
                            continue;
                        }
                        const std::uint16_t q = src.at(xx, yy);
                        if (isValid(q)) {
                            ++valid;
                            far += isFar(p, q, params.threshold, params.log_eval) ? 1 : 0;
                        }
                    }
                }
                if (valid > 0 && 2 * far >= valid) {
                    result = kInvalid;
                }
            }
            out.dst[static_cast<long>(y) * src.width + x] = result;
        }
    }
}

namespace {

// The fast form compares in 16-bit lanes. With log_eval, q is far from p when
// (hi - lo) * 1000 > lo * T, that is hi - lo > floor(lo * T / 1000) since
// hi - lo is an integer; and as floor(v * T / 1000) grows with v, the bound
// for lo = min(p, q) is the smaller of the bounds of p and q. So every sample
// gets its bound L(v) = min(floor(v * T / 1000), 0xFFFF) once (no 16-bit
// difference exceeds 0xFFFF, so the clamp changes nothing), and
// far = |p - q| > min(L(p), L(q)). Without log_eval, L = T for every sample.

constexpr int kLanes = 16;

// L(v) for 8 samples: v * T < 2^32, divided by 1000 as (x * 274877907) >> 38.
__attribute__((target("avx2"))) inline __m256i bound8(__m128i samples, __m256i threshold) {
    const __m256i x = _mm256_mullo_epi32(_mm256_cvtepu16_epi32(samples), threshold);
    const __m256i magic = _mm256_set1_epi64x(274877907);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 38);
    const __m256i odd = _mm256_slli_epi64(_mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 38), 32);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// Bounds of one padded row (AVX2), clamped to 0xFFFF.
__attribute__((target("avx2"))) void boundsAvx2(const std::uint16_t* d, std::uint16_t* bound, int n, std::uint16_t t) {
    const __m256i threshold = _mm256_set1_epi32(t);
    for (int x = 0;; x = std::min(x + kLanes, n - kLanes)) {
        const __m256i lo = bound8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)), threshold);
        const __m256i hi = bound8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x + 8)), threshold);
        // packus works per 128-bit half: restore the sample order after it.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bound + x), packed);
        if (x == n - kLanes) break;
    }
}

void boundsBase(const std::uint16_t* d, std::uint16_t* bound, int n, std::uint16_t t) {
    for (int x = 0; x < n; ++x) {
        bound[x] = static_cast<std::uint16_t>(std::min<std::uint32_t>(d[x] * std::uint32_t{t} / 1000u, 0xFFFFu));
    }
}

// Neighbour offsets (dx, dy) of a neighbourhood, fixed at compile time.
template <int K, bool Cross>
constexpr auto neighbourOffsets() {
    constexpr int r = K / 2;
    constexpr int n = Cross ? 4 * r : K * K - 1;
    std::array<std::pair<int, int>, n> offsets{};
    int i = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if ((dx != 0 || dy != 0) && !(Cross && dx != 0 && dy != 0)) offsets[i++] = {dx, dy};
    return offsets;
}

template <int K, bool Cross, bool LogEval>
[[gnu::always_inline]] inline void flyingRowsBody(const std::uint16_t* padded, const std::uint16_t* bounds,
                                                  int paddedWidth, int width, std::uint16_t threshold,
                                                  const RowBand& out) {
    constexpr int r = K / 2;
    constexpr auto offsets = neighbourOffsets<K, Cross>();
    const U16x16 one = U16x16{} + 1;
    const U16x16 lastValid = U16x16{} + 0xFFFD;
    const U16x16 fixedBound = U16x16{} + threshold;
    const int lastX = width - kLanes;
    for (int y = out.y0; y < out.y1; ++y) {
        const long rowAt = static_cast<long>(y - out.y0 + r) * paddedWidth + r;
        std::uint16_t* dst = out.dst + static_cast<long>(y) * width;
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            const long at = rowAt + x;
            const U16x16 p = loadU16(padded + at);
            const U16x16 boundP = LogEval ? loadU16(bounds + at) : fixedBound;
            U16x16 valid = U16x16{};  // counts, as sums of -1 masks
            U16x16 far = U16x16{};
#pragma GCC unroll 32
            for (std::size_t n = 0; n < offsets.size(); ++n) {
                const long q_at = at + static_cast<long>(offsets[n].second) * paddedWidth + offsets[n].first;
                const U16x16 q = loadU16(padded + q_at);
                const U16x16 ok = (U16x16)((q - one) <= lastValid);
                const U16x16 bound = LogEval ? vmin(boundP, loadU16(bounds + q_at)) : fixedBound;
                const U16x16 isFar = (U16x16)(vmax(p, q) - vmin(p, q) > bound);
                valid -= ok;
                far -= ok & isFar;
            }
            const U16x16 remove = (U16x16)((p - one) <= lastValid) & (U16x16)(valid > U16x16{}) &
                                  (U16x16)(far + far >= valid);
            storeU16(dst + x, remove ? U16x16{} + 0xFFFF : p);
            if (x == lastX) break;
        }
    }
}

template <int K, bool Cross, bool LogEval>
__attribute__((target("avx2"))) void flyingRowsAvx2(const std::uint16_t* padded, const std::uint16_t* bounds,
                                                    int paddedWidth, int width, std::uint16_t threshold,
                                                    const RowBand& out) {
    flyingRowsBody<K, Cross, LogEval>(padded, bounds, paddedWidth, width, threshold, out);
}

template <int K, bool Cross, bool LogEval>
void flyingRows(const std::uint16_t* padded, const std::uint16_t* bounds, int paddedWidth, int width,
                std::uint16_t threshold, const RowBand& out) {
    if (haveAvx2()) {
        flyingRowsAvx2<K, Cross, LogEval>(padded, bounds, paddedWidth, width, threshold, out);
    } else {
        flyingRowsBody<K, Cross, LogEval>(padded, bounds, paddedWidth, width, threshold, out);
    }
}

template <int K, bool Cross>
void flyingRowsFor(const std::uint16_t* padded, const std::uint16_t* bounds, int paddedWidth, int width,
                   const FlyingPixelParams& p, const RowBand& out) {
    if (p.log_eval) {
        flyingRows<K, Cross, true>(padded, bounds, paddedWidth, width, p.threshold, out);
    } else {
        flyingRows<K, Cross, false>(padded, bounds, paddedWidth, width, p.threshold, out);
    }
}

}  // namespace

void flyingPixelFast(const Plane& src, const FlyingPixelParams& params, const RowBand& out) {
    if (src.width < kLanes || out.y0 >= out.y1) {
        flyingPixelPlain(src, params, out);
        return;
    }
    // A copy of the band's rows with r extra rows and columns of invalid
    // samples all round, which the rule ignores like samples off the plane;
    // with log_eval also each sample's bound.
    const int r = params.ksize / 2;
    const int paddedWidth = src.width + 2 * r;
    const int rows = out.y1 - out.y0 + 2 * r;
    // Kept per thread between calls: fresh large blocks would cost a page
    // fault per page on every frame.
    thread_local std::vector<std::uint16_t> padded;
    thread_local std::vector<std::uint16_t> bounds;
    padded.assign(static_cast<std::size_t>(paddedWidth) * rows, kInvalid);
    bounds.assign(params.log_eval ? padded.size() : 0, 0);
    for (int i = 0; i < rows; ++i) {
        const int y = out.y0 - r + i;
        if (y < 0 || y >= src.height) continue;
        std::uint16_t* row = &padded[static_cast<std::size_t>(i) * paddedWidth + r];
        std::memcpy(row, src.data + static_cast<long>(y) * src.width, sizeof(std::uint16_t) * src.width);
        if (params.log_eval) {
            std::uint16_t* bound = &bounds[static_cast<std::size_t>(i) * paddedWidth + r];
            if (haveAvx2()) {
                boundsAvx2(row, bound, src.width, params.threshold);
            } else {
                boundsBase(row, bound, src.width, params.threshold);
            }
        }
    }
    const std::uint16_t* b = bounds.data();
    if (r == 1) {
        params.fast_proc ? flyingRowsFor<3, true>(padded.data(), b, paddedWidth, src.width, params, out)
                         : flyingRowsFor<3, false>(padded.data(), b, paddedWidth, src.width, params, out);
    } else {
        params.fast_proc ? flyingRowsFor<5, true>(padded.data(), b, paddedWidth, src.width, params, out)
                         : flyingRowsFor<5, false>(padded.data(), b, paddedWidth, src.width, params, out);
    }
}

}  // namespace qor::smoothing
