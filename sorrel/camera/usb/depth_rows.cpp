/*
 * Turns rows of raw 16-bit camera samples into depth values and can invalidate depth where the IR
 * signal is weak, following a DepthRule. Depth is raw x scale / 16, 0 at or below the lower limit,
 * and 0xFFFF at or above the upper limit or when the scaled value passes kScaledDepthLimit. Each
 * public entry picks the AVX2 form when the CPU supports it and disableAvx2 has not switched it
 * off, otherwise the portable form. The AVX2 forms handle 16 samples per step and pass the
 * leftover tail to the portable form, so both forms must agree sample for sample.
 */
#include "camera/usb/depth_rows.h"

#include <immintrin.h>

#include <atomic>
#include <cstring>

namespace qor::decode {

namespace {

constexpr std::uint16_t kInvalidDepth = 0xFFFF;
// Scaled depth (16 x mm) at or above which the distance does not fit 16 bits.
constexpr std::uint32_t kScaledDepthLimit = 0xFFFF0;

// Read with relaxed order on each call; it only chooses between the two forms.
std::atomic<bool> avx2Off{false};

// ---- portable forms --------------------------------------------------------

// Branch-free, so that the compiler can vectorise the loops.
void depthRowBase(const DepthRule& rule, const std::uint16_t* raw, std::uint16_t* depth, std::size_t n) {
    const std::uint32_t upper = rule.upper;
    const std::uint32_t lower = rule.lower;
    const std::uint32_t scale = rule.scale;
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t v = raw[x];
        const std::uint32_t scaled = v * scale;
        std::uint32_t d = scaled >= kScaledDepthLimit ? kInvalidDepth : (scaled >> 4);
        d = v <= lower ? 0u : d;
        d = v >= upper ? kInvalidDepth : d;
        depth[x] = static_cast<std::uint16_t>(d);
    }
}

// Zero depth stays 0, so samples below the lower limit are not turned invalid. The test is strict:
// IR equal to the level keeps its depth.
void cutRowBase(const DepthRule& rule, const std::uint16_t* ir, std::uint16_t* depth, std::size_t n) {
    const std::uint16_t level = rule.irLevel;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t d = depth[i];
        depth[i] = (ir[i] < level && d != 0) ? kInvalidDepth : d;
    }
}

// Depth must be converted before the cut, which then reads the IR copy from the output row.
void depthIrRowBase(const DepthRule& rule, const std::uint16_t* rawDepth, const std::uint16_t* rawIr,
                    std::uint16_t* depth, std::uint16_t* ir, std::size_t n) {
    depthRowBase(rule, rawDepth, depth, n);
    std::memcpy(ir, rawIr, n * sizeof(std::uint16_t));
    cutRowBase(rule, ir, depth, n);
}

// ---- AVX2 forms: 16 samples in 16-bit lanes --------------------------------

struct Rule16 {
    // The rule's values broadcast to all 16 lanes, plus constants for the overflow test and the
    // masks.
    __m256i upper, lower, scale, irLevel, fifteen, allOnes, zero;
};

// Unsigned values are cast to short only to fit set1_epi16; the lanes keep the same bit patterns
// for the unsigned compares.
__attribute__((target("avx2"))) inline Rule16 widen(const DepthRule& rule) {
    return Rule16{_mm256_set1_epi16(static_cast<short>(rule.upper)),
                  _mm256_set1_epi16(static_cast<short>(rule.lower)),
                  _mm256_set1_epi16(rule.scale),
                  _mm256_set1_epi16(static_cast<short>(rule.irLevel)),
                  _mm256_set1_epi16(15),
                  _mm256_set1_epi16(-1),
                  _mm256_setzero_si256()};
}

// Unsigned 16-bit a >= b, as a lane mask.
__attribute__((target("avx2"))) inline __m256i atLeast(__m256i a, __m256i b) {
    // AVX2 has no unsigned 16-bit compare; max(a, b) equals a exactly when a >= b.
    return _mm256_cmpeq_epi16(_mm256_max_epu16(a, b), a);
}

// p = v x scale is at most 0xFFFF x 255, 24 bits: its high half hi is at
// most 254. p >= 0xFFFF0 exactly when hi > 15, or hi == 15 and p / 16 is
// 0xFFFF itself; p / 16 = hi << 12 | lo >> 4 whenever hi <= 15.
__attribute__((target("avx2"))) inline __m256i convert16(const Rule16& r, __m256i v) {
    const __m256i lo = _mm256_mullo_epi16(v, r.scale);
    const __m256i hi = _mm256_mulhi_epu16(v, r.scale);
    const __m256i mm = _mm256_or_si256(_mm256_slli_epi16(hi, 12), _mm256_srli_epi16(lo, 4));
    // The signed compare is sound because hi is at most 254; lanes with hi > 15 become all ones.
    // Example, scale 20: v 52429 gives p 0x100004, so hi is 16 and the result is 0xFFFF. v 52428
    // gives p 0xFFFF0, so hi is 15, mm is 0xF000 | 0x0FFF = 0xFFFF, matching the portable form.
    __m256i d = _mm256_or_si256(mm, _mm256_cmpgt_epi16(hi, r.fifteen));
    d = _mm256_andnot_si256(atLeast(r.lower, v), d);  // v <= lower: 0
    return _mm256_or_si256(d, atLeast(v, r.upper));    // v >= upper: 0xFFFF (wins)
}

// Depth samples that are not 0, over IR below the level: 0xFFFF.
__attribute__((target("avx2"))) inline __m256i cut16(const Rule16& r, __m256i d, __m256i ir) {
    // Lanes with IR below the level; OR-ing the mask sets those lanes to 0xFFFF.
    const __m256i weak = _mm256_andnot_si256(atLeast(ir, r.irLevel), r.allOnes);
    const __m256i nonZero = _mm256_andnot_si256(_mm256_cmpeq_epi16(d, r.zero), r.allOnes);
    return _mm256_or_si256(d, _mm256_and_si256(weak, nonZero));
}

__attribute__((target("avx2"))) inline __m256i load16(const std::uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void store16(std::uint16_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

__attribute__((target("avx2"))) void depthRowAvx2(const DepthRule& rule, const std::uint16_t* raw,
                                                  std::uint16_t* depth, std::size_t n) {
    const Rule16 r = widen(rule);
    std::size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        store16(depth + x, convert16(r, load16(raw + x)));
    }
    // The tail of fewer than 16 samples, possibly none, goes to the portable form.
    depthRowBase(rule, raw + x, depth + x, n - x);
}

__attribute__((target("avx2"))) void cutRowAvx2(const DepthRule& rule, const std::uint16_t* ir,
                                                std::uint16_t* depth, std::size_t n) {
    const Rule16 r = widen(rule);
    std::size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        store16(depth + x, cut16(r, load16(depth + x), load16(ir + x)));
    }
    cutRowBase(rule, ir + x, depth + x, n - x);
}

__attribute__((target("avx2"))) void depthIrRowAvx2(const DepthRule& rule, const std::uint16_t* rawDepth,
                                                    const std::uint16_t* rawIr, std::uint16_t* depth,
                                                    std::uint16_t* ir, std::size_t n) {
    const Rule16 r = widen(rule);
    std::size_t x = 0;
    // IR is loaded once, stored, and reused for the cut, just as depthIrRowBase reads it back from
    // the output.
    for (; x + 16 <= n; x += 16) {
        const __m256i i = load16(rawIr + x);
        store16(ir + x, i);
        store16(depth + x, cut16(r, convert16(r, load16(rawDepth + x)), i));
    }
    depthIrRowBase(rule, rawDepth + x, rawIr + x, depth + x, ir + x, n - x);
}

}  // namespace

bool avx2Enabled() {
    // The CPU probe runs once, on first use; the switch is checked on every call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !avx2Off.load(std::memory_order_relaxed);
}

// true forces the portable forms; false restores AVX2 where the CPU has it.
void disableAvx2(bool off) { avx2Off = off; }

// raw and depth each hold n samples.
void depthRow(const DepthRule& rule, const std::uint16_t* raw, std::uint16_t* depth, std::size_t n) {
    avx2Enabled() ? depthRowAvx2(rule, raw, depth, n) : depthRowBase(rule, raw, depth, n);
}

void cutRow(const DepthRule& rule, const std::uint16_t* ir, std::uint16_t* depth, std::size_t n) {
    avx2Enabled() ? cutRowAvx2(rule, ir, depth, n) : cutRowBase(rule, ir, depth, n);
}

void depthIrRow(const DepthRule& rule, const std::uint16_t* rawDepth, const std::uint16_t* rawIr,
                std::uint16_t* depth, std::uint16_t* ir, std::size_t n) {
    avx2Enabled() ? depthIrRowAvx2(rule, rawDepth, rawIr, depth, ir, n)
                  : depthIrRowBase(rule, rawDepth, rawIr, depth, ir, n);
}

}  // namespace qor::decode
