// AVX2 form of the bilateral filter: eight samples at a time.
//
// It works on a padded copy of the band in 32-bit floats where samples off
// the plane and invalid samples hold kExcluded. Their difference to any
// valid centre is beyond every weight table, so their weight is exactly 0,
// and adding 0 * kExcluded (-0.0) leaves the sums unchanged: the results are
// bit-identical to the straightforward form, which skips those samples.
//
// The weight of a pair of samples is the same seen from either end (the
// factors depend on |offset| and |difference| only), so it is looked up
// once: for each offset o of the lower half of the window (dy > 0, or
// dy == 0 and dx > 0) the row pass stores W_o(q) = weight between q and
// q + o, and a centre p takes W_o(p) for tap o and W_o(p - o), stored with
// an earlier row, for tap -o. The sums still run over the taps in row-major
// order, as in the straightforward form.
#include "bilateral_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor::smoothing {

namespace {
constexpr float kExcluded = -131072.0f;
}  // namespace

template <int R>
__attribute__((target("avx2"))) void BilateralFilter::applyAvx2(const Plane& depth, const std::uint16_t* ir,
                                                                const RowBand& out) const {
    constexpr int r = R;
    constexpr int k = 2 * r + 1;
    constexpr int kTaps = k * k;
    const int w = depth.width;
    const int pw = w + 2 * r;
    const int rows = out.y1 - out.y0 + 2 * r;
    // Depth as float (exact: samples are below 2^24), IR as integers.
    // Kept per thread between calls: fresh large blocks would cost a page
    // fault per page on every frame.
    thread_local std::vector<float> pd;
    thread_local std::vector<std::int32_t> pi;
    pd.assign(static_cast<std::size_t>(pw) * rows, kExcluded);
    pi.assign(ir ? pd.size() : 0, 0);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i lastValid = _mm256_set1_epi32(0xFFFD);
    const __m256 excluded = _mm256_set1_ps(kExcluded);
    for (int i = 0; i < rows; ++i) {
        const int y = out.y0 - r + i;
        if (y < 0 || y >= depth.height) continue;
        const std::uint16_t* src = depth.data + static_cast<long>(y) * w;
        float* drow = pd.data() + static_cast<std::size_t>(i) * pw + r;
        std::int32_t* irow = ir ? pi.data() + static_cast<std::size_t>(i) * pw + r : nullptr;
        const std::uint16_t* isrc = ir ? ir + static_cast<long>(y) * w : nullptr;
        for (int x = 0;; x = std::min(x + 8, w - 8)) {
            const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
            // Valid when v - 1 <= 0xFFFD, as signed 32-bit values.
            const __m256 bad = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_sub_epi32(v, one), lastValid));
            const __m256 invalidLow = _mm256_castsi256_ps(_mm256_cmpgt_epi32(one, v));
            _mm256_storeu_ps(drow + x, _mm256_blendv_ps(_mm256_cvtepi32_ps(v), excluded, _mm256_or_ps(bad, invalidLow)));
            if (ir) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(irow + x),
                                    _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(isrc + x))));
            }
            if (x == w - 8) break;
        }
    }

    // The lower half of the window; half[(dy, dx)] is its index or -1.
    struct Offset {
        int dx, dy;
        float space;
    };
    std::vector<Offset> lower;
    std::vector<int> half(static_cast<std::size_t>(k) * k, -1);
    for (int dy = 0; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if (dy > 0 || dx > 0) {
                half[(dy + r) * k + dx + r] = static_cast<int>(lower.size());
                lower.push_back({dx, dy, spaceW[(dy + r) * k + dx + r]});
            }
        }
    }
    const int nHalf = static_cast<int>(lower.size());
    // W_o rows for the last r + 1 padded rows: ring[(row % (r + 1)) * nHalf + o].
    thread_local std::vector<float> ring;
    ring.assign(static_cast<std::size_t>(r + 1) * nHalf * pw, 0.0f);
    auto weights = [&](int paddedRow, int o) {
        return ring.data() + (static_cast<std::size_t>(paddedRow % (r + 1)) * nHalf + o) * pw;
    };

    float centreWeight = spaceW[r * k + r] * depthW[0];
    if (ir) {
        centreWeight = centreWeight * irW[0];
    }
    const __m256i lastD = _mm256_set1_epi32(static_cast<int>(depthW.size() - 1));
    const __m256i lastI = _mm256_set1_epi32(static_cast<int>(irW.size() - 1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i maxU16 = _mm256_set1_epi32(0xFFFF);
    const __m256 half05 = _mm256_set1_ps(0.5f);
    const __m256 wCentre = _mm256_set1_ps(centreWeight);
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    for (int pr = 0; pr < rows - r; ++pr) {  // padded rows y0 - r .. y1 - 1
        // Pair weights of this row with the rows below it.
        for (int o = 0; o < nHalf; ++o) {
            const Offset& off = lower[o];
            const int from = std::max(0, -off.dx);
            const int last = std::min(pw, pw - off.dx) - 8;
            const float* a = pd.data() + static_cast<std::size_t>(pr) * pw;
            const float* b = pd.data() + static_cast<std::size_t>(pr + off.dy) * pw + off.dx;
            const std::int32_t* ai = ir ? pi.data() + static_cast<std::size_t>(pr) * pw : nullptr;
            const std::int32_t* bi = ir ? pi.data() + static_cast<std::size_t>(pr + off.dy) * pw + off.dx : nullptr;
            float* dst = weights(pr, o);
            const __m256 space = _mm256_set1_ps(off.space);
            for (int x = from;; x = std::min(x + 8, last)) {
                // |difference| is an exact integer in float; beyond the table: its last entry, 0.
                const __m256 diff = _mm256_andnot_ps(signBit, _mm256_sub_ps(_mm256_loadu_ps(b + x), _mm256_loadu_ps(a + x)));
                const __m256i idx = _mm256_min_epu32(_mm256_cvttps_epi32(diff), lastD);
                __m256 weight = _mm256_mul_ps(space, _mm256_i32gather_ps(depthW.data(), idx, 4));
                if (ir) {
                    const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ai + x));
                    const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bi + x));
                    const __m256i iIdx = _mm256_min_epu32(_mm256_abs_epi32(_mm256_sub_epi32(ib, ia)), lastI);
                    weight = _mm256_mul_ps(weight, _mm256_i32gather_ps(irW.data(), iIdx, 4));
                }
                _mm256_storeu_ps(dst + x, weight);
                if (x == last) break;
            }
        }
        if (pr < r) {
            continue;  // a row above the band: its weights serve the band's first rows
        }
        const int y = out.y0 + pr - r;
        // Where each tap's weight and sample are, relative to the centre's
        // padded column.
        const float* wTap[kTaps];
        const float* dTap[kTaps];
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const int t = (dy + r) * k + dx + r;
                dTap[t] = pd.data() + static_cast<std::size_t>(pr + dy) * pw + dx;
                if (dy > 0 || (dy == 0 && dx > 0)) {
                    wTap[t] = weights(pr, half[t]);
                } else if (dy < 0 || dx < 0) {
                    wTap[t] = weights(pr + dy, half[(r - dy) * k - dx + r]) + dx;
                } else {
                    wTap[t] = nullptr;  // the centre
                }
            }
        }
        // Four chunks of eight centres at a time: each centre's sums are a
        // chain of dependent additions, and four chains keep the adder busy.
        const int lastX = r + w - 8;
        for (int x = r;; x += 32) {  // padded columns of the plane; chunks past the end start at lastX
            int xs[4];
            __m256 num[4];
            __m256 den[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) {
                xs[c] = std::min(x + 8 * c, lastX);
                num[c] = _mm256_setzero_ps();
                den[c] = _mm256_setzero_ps();
            }
#pragma GCC unroll 32
            for (int t = 0; t < kTaps; ++t) {
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c) {
                    const __m256 weight = t == kTaps / 2 ? wCentre : _mm256_loadu_ps(wTap[t] + xs[c]);
                    num[c] = _mm256_add_ps(num[c], _mm256_mul_ps(weight, _mm256_loadu_ps(dTap[t] + xs[c])));
                    den[c] = _mm256_add_ps(den[c], weight);
                }
            }
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) {
                const __m256i filtered =
                    _mm256_cvttps_epi32(_mm256_add_ps(_mm256_div_ps(num[c], den[c]), half05));
                const long at = static_cast<long>(y) * w + (xs[c] - r);
                const __m256i orig =
                    _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth.data + at)));
                const __m256i valid =
                    _mm256_and_si256(_mm256_cmpgt_epi32(orig, zero), _mm256_cmpgt_epi32(maxU16, orig));
                const __m256i result = _mm256_blendv_epi8(orig, filtered, valid);
                const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(result, result), 0x08);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out.dst + at), _mm256_castsi256_si128(packed));
            }
            if (x + 24 >= lastX) break;
        }
    }
}

template void BilateralFilter::applyAvx2<1>(const Plane&, const std::uint16_t*, const RowBand&) const;
template void BilateralFilter::applyAvx2<2>(const Plane&, const std::uint16_t*, const RowBand&) const;

}  // namespace qor::smoothing
