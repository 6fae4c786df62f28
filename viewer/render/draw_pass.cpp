// One pass of a renderer's draw over a run of samples: portable loops, and
// the same with AVX2 where the processor has it.
#include "render/draw_pass.h"

#include "render/table_lookup.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qor {

namespace {

constexpr std::uint16_t kInvalid = 0xFFFF;

// Samples per block of the portable pass: the block's samples stay in the
// first-level cache between its lookup loop and its sum loop.
constexpr std::size_t kBlock = 2048;

// Copy, sum, count and (closing) average of samples [begin, end).
template <bool kDepth, bool kClose>
void sumRange(const DrawRun& r, std::size_t begin, std::size_t end) {
    const std::uint16_t* __restrict in = r.samples;
    std::uint16_t* __restrict cur = r.current;
    std::uint32_t* __restrict sum = r.sum;
    std::uint16_t* __restrict cnt = r.validCount;
    std::uint16_t* __restrict avg = r.averaged;
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint16_t v = in[i];
        cur[i] = v;
        if constexpr (kDepth) {
            // Branch-free: depth images mix valid and invalid pixels at random.
            const std::uint32_t ok = v != 0 && v != kInvalid ? 1u : 0u;
            const std::uint32_t s = sum[i] + v * ok;
            const auto c = static_cast<std::uint16_t>(cnt[i] + ok);
            if constexpr (kClose) {
                avg[i] = c == 0 ? kInvalid : static_cast<std::uint16_t>(s / c);
                sum[i] = 0;
                cnt[i] = 0;
            } else {
                sum[i] = s;
                cnt[i] = c;
            }
        } else {
            const std::uint32_t s = sum[i] + v;
            if constexpr (kClose) {
                avg[i] = static_cast<std::uint16_t>(s / r.frames);
                sum[i] = 0;
            } else {
                sum[i] = s;
            }
        }
    }
}

template <bool kDepth, bool kClose>
void portablePass(const DrawRun& r) {
    for (std::size_t begin = 0; begin < r.count; begin += kBlock) {
        const std::size_t n = std::min(kBlock, r.count - begin);
        if (r.table != nullptr) {
            lookupSamples(r.table, r.samples + begin, n, r.rgba + begin);
        }
        sumRange<kDepth, kClose>(r, begin, begin + n);
    }
}

#if defined(__x86_64__)

#define SORREL_AVX2 __attribute__((target("avx2")))

// Four unsigned 32-bit integers as doubles, exactly.
SORREL_AVX2 inline __m256d toDouble(__m128i u) {
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    return _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(u, bias)), _mm256_set1_pd(2147483648.0));
}

// a / b (integer division) for four unsigned 32-bit a and 1 <= b < 2^21.
// Exact through doubles: a quotient that is not whole lies at least 1/b
// below the next integer, while the double division is off by at most
// 2^32 x 2^-53 = 2^-21, so truncating it gives the integer quotient.
SORREL_AVX2 inline __m128i divide(__m128i a, __m128i b) {
    const __m256d q = _mm256_round_pd(_mm256_div_pd(toDouble(a), toDouble(b)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    // Whole and below 2^32: shifted into the signed range, converted, and back.
    const __m128i shifted = _mm256_cvttpd_epi32(_mm256_sub_pd(q, _mm256_set1_pd(2147483648.0)));
    return _mm_xor_si128(shifted, _mm_set1_epi32(INT32_MIN));
}

// Eight quotients sum / divisor, as their low 16 bits.
SORREL_AVX2 inline __m128i average8(__m256i sum, __m256i divisor) {
    const __m128i lo = divide(_mm256_castsi256_si128(sum), _mm256_castsi256_si128(divisor));
    const __m128i hi = divide(_mm256_extracti128_si256(sum, 1), _mm256_extracti128_si256(divisor, 1));
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    return _mm_packus_epi32(_mm_and_si128(lo, low16), _mm_and_si128(hi, low16));
}

// Eight samples a step: the copy, sums, counts and averages in vector
// registers; the lookups one load each (AVX2 gathers are slower than
// scalar loads on the processors measured), combined into two 16-byte
// stores.
template <bool kDepth, bool kClose>
SORREL_AVX2 void avx2Pass(const DrawRun& r) {
    const std::uint16_t* in = r.samples;
    const std::uint32_t* t = r.table;
    const bool stream = r.streamPicture && t != nullptr && reinterpret_cast<std::uintptr_t>(r.rgba) % 16 == 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(-1);
    std::size_t i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.current + i), v);
        if (t != nullptr) {
            const __m128i c0 = _mm_setr_epi32(static_cast<int>(t[in[i]]), static_cast<int>(t[in[i + 1]]),
                                              static_cast<int>(t[in[i + 2]]), static_cast<int>(t[in[i + 3]]));
            const __m128i c1 = _mm_setr_epi32(static_cast<int>(t[in[i + 4]]), static_cast<int>(t[in[i + 5]]),
                                              static_cast<int>(t[in[i + 6]]), static_cast<int>(t[in[i + 7]]));
            auto* out = reinterpret_cast<__m128i*>(r.rgba + i);
            if (stream) {
                _mm_stream_si128(out, c0);
                _mm_stream_si128(out + 1, c1);
            } else {
                _mm_storeu_si128(out, c0);
                _mm_storeu_si128(out + 1, c1);
            }
        }
        auto* sumAt = reinterpret_cast<__m256i*>(r.sum + i);
        if constexpr (kDepth) {
            // -1 in the lanes of valid samples (0 < v < 0xFFFF), else 0.
            const __m128i ok = _mm_xor_si128(_mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, ones)), ones);
            auto* cntAt = reinterpret_cast<__m128i*>(r.validCount + i);
            const __m128i c = _mm_sub_epi16(_mm_loadu_si128(cntAt), ok);  // + 1 where valid
            const __m256i s = _mm256_add_epi32(_mm256_loadu_si256(sumAt), _mm256_cvtepu16_epi32(_mm_and_si128(v, ok)));
            if constexpr (kClose) {
                const __m256i divisor = _mm256_max_epu32(_mm256_cvtepu16_epi32(c), _mm256_set1_epi32(1));
                const __m128i none = _mm_cmpeq_epi16(c, zero);  // 0xFFFF where nothing was valid
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r.averaged + i), _mm_or_si128(average8(s, divisor), none));
                _mm256_storeu_si256(sumAt, _mm256_setzero_si256());
                _mm_storeu_si128(cntAt, zero);
            } else {
                _mm256_storeu_si256(sumAt, s);
                _mm_storeu_si128(cntAt, c);
            }
        } else {
            const __m256i s = _mm256_add_epi32(_mm256_loadu_si256(sumAt), _mm256_cvtepu16_epi32(v));
            if constexpr (kClose) {
                const __m256i divisor = _mm256_set1_epi32(static_cast<int>(r.frames));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r.averaged + i), average8(s, divisor));
                _mm256_storeu_si256(sumAt, _mm256_setzero_si256());
            } else {
                _mm256_storeu_si256(sumAt, s);
            }
        }
    }
    if (stream) {
        // Streamed stores are weakly ordered: they must be visible before
        // the renderer's mutex is released to a reader.
        _mm_sfence();
    }
    if (i < r.count) {
        if (t != nullptr) {
            lookupSamples(t, in + i, r.count - i, r.rgba + i);
        }
        sumRange<kDepth, kClose>(r, i, r.count);
    }
}

#undef SORREL_AVX2

bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

// The pass for a run's kind (depth or not, closing or not); AVX2 unless
// `portable` or the processor lacks it.
template <bool kDepth, bool kClose>
void pass(const DrawRun& r, bool portable) {
#if defined(__x86_64__)
    if (!portable && hasAvx2()) {
        avx2Pass<kDepth, kClose>(r);
        return;
    }
#endif
    portablePass<kDepth, kClose>(r);
}

void dispatch(const DrawRun& r, bool portable) {
    const bool close = r.averaged != nullptr;
    if (r.validCount != nullptr) {
        close ? pass<true, true>(r, portable) : pass<true, false>(r, portable);
    } else {
        close ? pass<false, true>(r, portable) : pass<false, false>(r, portable);
    }
}

}  // namespace

void drawRun(const DrawRun& run) { dispatch(run, false); }

void drawRunPortable(const DrawRun& run) { dispatch(run, true); }

}  // namespace qor
