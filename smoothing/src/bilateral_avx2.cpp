// AVX2 form of the bilateral filter: eight samples at a time.
//
// It works on a padded copy of the band in 32-bit integers where samples off
// the plane and invalid samples hold kExcluded. Their difference to any
// valid centre is beyond every weight table, so their weight is exactly 0,
// and adding 0 * kExcluded (-0.0) leaves the sums unchanged: the results are
// bit-identical to the straightforward form, which skips those samples.
#include "bilateral_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor::smoothing {

namespace {
constexpr std::int32_t kExcluded = -131072;
}  // namespace

__attribute__((target("avx2"))) void BilateralFilter::applyAvx2(const Plane& depth, const std::uint16_t* ir,
                                                                const RowBand& out) const {
    const int r = radius;
    const int k = 2 * r + 1;
    const int w = depth.width;
    const int pw = w + 2 * r;
    const int rows = out.y1 - out.y0 + 2 * r;
    std::vector<std::int32_t> pd(static_cast<std::size_t>(pw) * rows, kExcluded);
    std::vector<std::int32_t> pi(ir ? pd.size() : 0, 0);
    for (int i = 0; i < rows; ++i) {
        const int y = out.y0 - r + i;
        if (y < 0 || y >= depth.height) continue;
        const std::uint16_t* src = depth.data + static_cast<long>(y) * w;
        std::int32_t* drow = pd.data() + static_cast<std::size_t>(i) * pw + r;
        for (int x = 0; x < w; ++x) {
            drow[x] = isValid(src[x]) ? src[x] : kExcluded;
        }
        if (ir) {
            const std::uint16_t* isrc = ir + static_cast<long>(y) * w;
            std::int32_t* irow = pi.data() + static_cast<std::size_t>(i) * pw + r;
            for (int x = 0; x < w; ++x) {
                irow[x] = isrc[x];
            }
        }
    }

    const __m256i lastD = _mm256_set1_epi32(static_cast<int>(depthW.size() - 1));
    const __m256i lastI = _mm256_set1_epi32(static_cast<int>(irW.size() - 1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i maxU16 = _mm256_set1_epi32(0xFFFF);
    const __m256 half = _mm256_set1_ps(0.5f);
    const int lastX = w - 8;
    for (int y = out.y0; y < out.y1; ++y) {
        const std::size_t rowAt = static_cast<std::size_t>(y - out.y0 + r) * pw + r;
        for (int x = 0;; x = std::min(x + 8, lastX)) {
            const std::size_t c = rowAt + x;
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&pd[c]));
            const __m256i pIr = ir ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&pi[c])) : zero;
            __m256 num = _mm256_setzero_ps();
            __m256 den = _mm256_setzero_ps();
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    const std::size_t q = c + static_cast<std::ptrdiff_t>(dy) * pw + dx;
                    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&pd[q]));
                    const __m256i idx = _mm256_min_epu32(_mm256_abs_epi32(_mm256_sub_epi32(d, p)), lastD);
                    __m256 weight = _mm256_mul_ps(_mm256_set1_ps(spaceW[(dy + r) * k + dx + r]),
                                                  _mm256_i32gather_ps(depthW.data(), idx, 4));
                    if (ir) {
                        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&pi[q]));
                        const __m256i iIdx = _mm256_min_epu32(_mm256_abs_epi32(_mm256_sub_epi32(i, pIr)), lastI);
                        weight = _mm256_mul_ps(weight, _mm256_i32gather_ps(irW.data(), iIdx, 4));
                    }
                    num = _mm256_add_ps(num, _mm256_mul_ps(weight, _mm256_cvtepi32_ps(d)));
                    den = _mm256_add_ps(den, weight);
                }
            }
            const __m256i filtered = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_div_ps(num, den), half));
            const long at = static_cast<long>(y) * w + x;
            const __m256i orig =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth.data + at)));
            const __m256i valid = _mm256_and_si256(_mm256_cmpgt_epi32(orig, zero), _mm256_cmpgt_epi32(maxU16, orig));
            const __m256i result = _mm256_blendv_epi8(orig, filtered, valid);
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(result, result), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.dst + at), _mm256_castsi256_si128(packed));
            if (x == lastX) break;
        }
    }
}

}  // namespace qor::smoothing
