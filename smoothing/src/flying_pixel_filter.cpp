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

#include <algorithm>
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

using U32x8 = std::uint32_t __attribute__((vector_size(32), aligned(2)));
using U16x8 = std::uint16_t __attribute__((vector_size(16), aligned(2)));
constexpr int kLanes = 8;

[[gnu::always_inline]] inline U32x8 load8(const std::uint16_t* p) {
    U16x8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, U32x8);
}

template <bool LogEval>
[[gnu::always_inline]] inline void flyingRowsBody(const std::uint16_t* padded, int paddedWidth, int width,
                                                  const FlyingPixelParams& params, const RowBand& out) {
    const int r = params.ksize / 2;
    // Neighbour offsets inside the padded band, in samples.
    long offsets[24];
    int count = 0;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if ((dx != 0 || dy != 0) && !(params.fast_proc && dx != 0 && dy != 0)) {
                offsets[count++] = static_cast<long>(dy) * paddedWidth + dx;
            }
        }
    }
    const U32x8 one = U32x8{} + 1;
    const U32x8 lastValid = U32x8{} + 0xFFFDu;
    const U32x8 threshold = U32x8{} + params.threshold;
    const U32x8 thousand = U32x8{} + 1000u;
    const int lastX = width - kLanes;
    for (int y = out.y0; y < out.y1; ++y) {
        const std::uint16_t* centre = padded + static_cast<long>(y - out.y0 + r) * paddedWidth + r;
        std::uint16_t* dst = out.dst + static_cast<long>(y) * width;
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            const U32x8 p = load8(centre + x);
            U32x8 valid = U32x8{};  // counts as negative masks
            U32x8 far = U32x8{};
            for (int n = 0; n < count; ++n) {
                const U32x8 q = load8(centre + x + offsets[n]);
                const U32x8 ok = (U32x8)((q - one) <= lastValid);
                const U32x8 hi = p < q ? q : p;
                const U32x8 lo = p < q ? p : q;
                U32x8 isFar;
                if constexpr (LogEval) {
                    isFar = (U32x8)((hi - lo) * thousand > lo * threshold);
                } else {
                    isFar = (U32x8)(hi - lo > threshold);
                }
                valid -= ok;
                far -= ok & isFar;
            }
            const U32x8 remove = (U32x8)((p - one) <= lastValid) & (U32x8)(valid > U32x8{}) &
                                 (U32x8)(far + far >= valid);
            const U32x8 result = remove ? U32x8{} + 0xFFFFu : p;
            const U16x8 packed = __builtin_convertvector(result, U16x8);
            __builtin_memcpy(dst + x, &packed, sizeof packed);
            if (x == lastX) break;
        }
    }
}

// The body compiled for AVX2 and for the baseline, chosen at run time.
template <bool LogEval>
__attribute__((target("avx2"))) void flyingRowsAvx2(const std::uint16_t* padded, int paddedWidth, int width,
                                                    const FlyingPixelParams& params, const RowBand& out) {
    flyingRowsBody<LogEval>(padded, paddedWidth, width, params, out);
}

template <bool LogEval>
void flyingRows(const std::uint16_t* padded, int paddedWidth, int width, const FlyingPixelParams& params,
                const RowBand& out) {
    if (haveAvx2()) {
        flyingRowsAvx2<LogEval>(padded, paddedWidth, width, params, out);
    } else {
        flyingRowsBody<LogEval>(padded, paddedWidth, width, params, out);
    }
}

}  // namespace

void flyingPixelFast(const Plane& src, const FlyingPixelParams& params, const RowBand& out) {
    if (src.width < kLanes || out.y0 >= out.y1) {
        flyingPixelPlain(src, params, out);
        return;
    }
    // A copy of the band's rows with r extra rows and columns of invalid
    // samples all round, which the rule ignores like samples off the plane.
    const int r = params.ksize / 2;
    const int paddedWidth = src.width + 2 * r;
    const int rows = out.y1 - out.y0 + 2 * r;
    std::vector<std::uint16_t> padded(static_cast<std::size_t>(paddedWidth) * rows, kInvalid);
    for (int i = 0; i < rows; ++i) {
        const int y = out.y0 - r + i;
        if (y >= 0 && y < src.height) {
            std::memcpy(&padded[static_cast<std::size_t>(i) * paddedWidth + r], src.data + static_cast<long>(y) * src.width,
                        sizeof(std::uint16_t) * src.width);
        }
    }
    if (params.log_eval) {
        flyingRows<true>(padded.data(), paddedWidth, src.width, params, out);
    } else {
        flyingRows<false>(padded.data(), paddedWidth, src.width, params, out);
    }
}

}  // namespace qor::smoothing
