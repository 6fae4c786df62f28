// Vector forms of the bilateral filter: 8 samples at a time with AVX2, 16
// with AVX-512. One body, written with GCC vector types, serves both; only
// the table look-ups are spelled per instruction set.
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
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qor::smoothing {

namespace {

constexpr float kExcluded = -131072.0f;

// N lanes of floats, 32-bit integers and 16-bit samples.
using F32x8 = float __attribute__((vector_size(32)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using F32x16 = float __attribute__((vector_size(64)));
using I32x16 = std::int32_t __attribute__((vector_size(64)));
using U16x16v = std::uint16_t __attribute__((vector_size(32)));

// The vector types of one instruction set.
template <class F>
struct Vec {
    using Float = F;
    using Int = std::conditional_t<sizeof(F) == 32, I32x8, I32x16>;
    using Sample = std::conditional_t<sizeof(F) == 32, U16x8, U16x16v>;
    static constexpr int kLanes = static_cast<int>(sizeof(F) / sizeof(float));
};

template <class V>
[[gnu::always_inline]] inline V load(const void* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(void* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// table[idx[i]] for every lane.
__attribute__((target("avx2"))) inline F32x8 gather(const float* table, I32x8 idx) {
    return reinterpret_cast<F32x8>(_mm256_i32gather_ps(table, reinterpret_cast<__m256i>(idx), 4));
}
// (The masked form: GCC 12 warns about the undefined source register of the
// plain one.)
__attribute__((target("avx512f"))) inline F32x16 gather(const float* table, I32x16 idx) {
    return reinterpret_cast<F32x16>(
        _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, reinterpret_cast<__m512i>(idx), table, 4));
}

template <class I>
[[gnu::always_inline]] inline I minI(I a, I b) {
    return a < b ? a : b;
}

// Weight-table look-ups: scale * table[min(idx, last)] for indices >= 0,
// the product rounded once, as the straightforward form does. Neighbouring
// depths mostly differ by little, so with AVX-512 the first 64 products
// are held in four registers and looked up with two permutes whenever all
// sixteen indices are below 64 (about nine in ten depth look-ups on a
// typical scene); a hardware gather, which is slow, serves the rest. The
// scale is the spatial weight of one offset, so each offset has its own
// four registers (the IR table's scale is 1: no product).
struct Lookup8 {
    const float* table;
    I32x8 last;  // index of the table's last entry, 0
};

struct Lookup16 {
    const float* table;
    I32x16 last;
    __m512 head[4];  // scale * entries 0 .. 63 (0 beyond the end of a shorter table)
};

template <class F>
using LookupFor = std::conditional_t<sizeof(F) == 32, Lookup8, Lookup16>;

// scale * table[i] for i in 0 .. 63, 0 past the table's end, into head.
inline void scaledHead(const std::vector<float>& table, float scale, float* head) {
    for (std::size_t i = 0; i < 64; ++i) {
        head[i] = i < table.size() ? scale * table[i] : 0.0f;
    }
}

// `head`: the 64 products of scaledHead (AVX-512 only).
template <class F>
[[gnu::always_inline]] inline LookupFor<F> makeLookup(const std::vector<float>& table, const float* head) {
    using I = typename Vec<F>::Int;
    const I last = I{} + static_cast<std::int32_t>(table.size() - 1);
    if constexpr (sizeof(F) == 32) {
        return Lookup8{table.data(), last};
    } else {
        return Lookup16{table.data(), last, {load<__m512>(head), load<__m512>(head + 16), load<__m512>(head + 32),
                                              load<__m512>(head + 48)}};
    }
}

template <bool Scaled>
__attribute__((target("avx2"))) inline F32x8 lookup(const Lookup8& l, I32x8 idx, F32x8 scale, F32x8 = F32x8{}) {
    const F32x8 v = gather(l.table, minI(idx, l.last));
    return Scaled ? scale * v : v;
}

// The head's entries by the low six bits of each index: permutex2var picks
// from two registers by the low five bits; bit 5 chooses between the pairs.
__attribute__((target("avx512f"))) inline __m512 headLookup(const Lookup16& l, __m512i i) {
    const __m512 lo = _mm512_permutex2var_ps(l.head[0], i, l.head[1]);
    const __m512 hi = _mm512_permutex2var_ps(l.head[2], i, l.head[3]);
    const __mmask16 upper = _mm512_test_epi32_mask(i, _mm512_set1_epi32(32));
    return _mm512_mask_blend_ps(upper, lo, hi);
}

// `unused`: lanes whose value will be multiplied by a weight of 0, so any
// finite value serves (AVX-512 only; no gather for them).
template <bool Scaled>
__attribute__((target("avx512f"))) inline F32x16 lookup(const Lookup16& l, I32x16 idx, F32x16 scale,
                                                        F32x16 unused = F32x16{} + 1.0f) {
    const __m512i i = reinterpret_cast<__m512i>(idx);
    const __mmask16 far = _mm512_cmpge_epi32_mask(i, _mm512_set1_epi32(64));
    if (far != 0) {
        const __mmask16 needed =
            _mm512_mask_cmpneq_ps_mask(far, reinterpret_cast<__m512>(unused), _mm512_setzero_ps());
        if (_mm512_mask_cmplt_epi32_mask(needed, i, reinterpret_cast<__m512i>(l.last)) != 0) {
            const F32x16 v = gather(l.table, minI(idx, l.last));
            return Scaled ? scale * v : v;
        }
        // Every index past the head is also at or past the table's last
        // entry, 0: a pair with an excluded sample (off the plane, invalid)
        // or too far apart. No gather needed.
        return reinterpret_cast<F32x16>(_mm512_maskz_mov_ps(static_cast<__mmask16>(~far), headLookup(l, i)));
    }
    return reinterpret_cast<F32x16>(headLookup(l, i));
}

// mask ? a : b, lane by lane (mask lanes all ones or all zeros). Spelled
// with bit operations: GCC 12 turns the ?: of 16-lane vectors into scalar
// code.
template <class I, class T>
[[gnu::always_inline]] inline T select(I mask, T a, T b) {
    return reinterpret_cast<T>((reinterpret_cast<I>(a) & mask) | (reinterpret_cast<I>(b) & ~mask));
}

// All ones in the lanes of valid samples (0 < v < 0xFFFF), zeros in the
// others, for v in 0 .. 0xFFFF: v - 1 or 0xFFFE - v is negative exactly
// for an invalid sample. Shifts, not comparisons, for the same reason as
// above.
template <class I>
[[gnu::always_inline]] inline I validMask(I v) {
    return ~(((v - 1) | (0xFFFE - v)) >> 31);
}

template <class I>
[[gnu::always_inline]] inline I absI(I a) {
    return a < 0 ? -a : a;
}

// |a| by clearing the sign bit (one instruction; -0.0 becomes 0.0).
template <class F, class I>
[[gnu::always_inline]] inline F absF(F a) {
    return reinterpret_cast<F>(reinterpret_cast<I>(a) & 0x7FFFFFFF);
}

// The weights W_o between the samples at a[x] and b[x] (b = a + o) for x
// in from .. last + n - 1, into dst[x]; `depthTable` is the offset's own,
// scaled by its spatial weight `space`. |difference| is an exact integer in
// float (its sign bit cleared); beyond a table: its last entry, 0. Whole
// vectors, then one more ending at the last column (it may overlap the one
// before: the same values are written again).
template <bool Ir, class F, class L, class I = typename Vec<F>::Int>
inline void weightRow(const float* a, const float* b, const std::int32_t* ai, const std::int32_t* bi, int from,
                      int last, F space, const L& depthTable, const L& irTable, float* dst) {
    constexpr int n = Vec<F>::kLanes;
    const auto at = [&](int x) __attribute__((always_inline)) {
        const F diff = load<F>(b + x) - load<F>(a + x);
        F weight = lookup<true>(depthTable, __builtin_convertvector(absF<F, I>(diff), I), space);
        if constexpr (Ir) {
            // Where the depth factor is 0 (an excluded sample, depths too
            // far apart) the IR factor does not matter.
            weight = weight * lookup<false>(irTable, absI(load<I>(bi + x) - load<I>(ai + x)), space, weight);
        }
        store(dst + x, weight);
    };
    for (int x = from; x < last; x += n) {
        at(x);
    }
    at(last);
}

}  // namespace

template <int R, class F>
[[gnu::always_inline]] inline void BilateralFilter::applyVec(const Plane& depth, const std::uint16_t* ir,
                                                             const RowBand& out) const {
    using Float = typename Vec<F>::Float;
    using Int = typename Vec<F>::Int;
    using Sample = typename Vec<F>::Sample;
    constexpr int n = Vec<F>::kLanes;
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
    // The sums run over whole vectors of columns (chunks x n, up to n - 1
    // past the plane's width), so the padded planes get n + 2r samples of
    // tail that those extra lanes may read; their results are never stored.
    const int chunks = (w + n - 1) / n;
    const std::size_t tail = static_cast<std::size_t>(n + 2 * r);
    // Only what the copy below does not write is filled: rows off the
    // plane, the r columns on either side, the tail.
    pd.resize(static_cast<std::size_t>(pw) * rows + tail);
    pi.resize(ir ? pd.size() : 0);
    const auto fill = [&](std::size_t from, std::size_t count) {
        std::fill_n(pd.begin() + static_cast<std::ptrdiff_t>(from), count, kExcluded);
        if (ir) {
            std::fill_n(pi.begin() + static_cast<std::ptrdiff_t>(from), count, 0);
        }
    };
    fill(pd.size() - tail, tail);
    for (int i = 0; i < rows; ++i) {
        const int y = out.y0 - r + i;
        const std::size_t rowStart = static_cast<std::size_t>(i) * pw;
        if (y < 0 || y >= depth.height) {
            fill(rowStart, static_cast<std::size_t>(pw));
            continue;
        }
        fill(rowStart, r);
        fill(rowStart + r + w, r);
        const std::uint16_t* src = depth.data + static_cast<long>(y) * w;
        float* drow = pd.data() + rowStart + r;
        std::int32_t* irow = ir ? pi.data() + rowStart + r : nullptr;
        const std::uint16_t* isrc = ir ? ir + static_cast<long>(y) * w : nullptr;
        for (int x = 0;; x = std::min(x + n, w - n)) {
            const Int v = __builtin_convertvector(load<Sample>(src + x), Int);
            const Int valid = validMask(v);
            store(drow + x, select(valid, __builtin_convertvector(v, Float), Float{} + kExcluded));
            if (ir) {
                store(irow + x, __builtin_convertvector(load<Sample>(isrc + x), Int));
            }
            if (x == w - n) break;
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
    // Not cleared: every weight a plane column reads is written first (the
    // lanes past the plane's width may read older ones; they are dropped).
    ring.resize(static_cast<std::size_t>(r + 1) * nHalf * pw + tail);
    thread_local std::vector<float> sums;
    sums.resize(static_cast<std::size_t>(2 * chunks * n));
    float* const sumNum = sums.data();
    float* const sumDen = sumNum + static_cast<std::size_t>(chunks) * n;
    auto weights = [&](int paddedRow, int o) {
        return ring.data() + (static_cast<std::size_t>(paddedRow % (r + 1)) * nHalf + o) * pw;
    };

    float centreWeight = spaceW[r * k + r] * depthW[0];
    if (ir) {
        centreWeight = centreWeight * irW[0];
    }
    // The first 64 depth weights times each offset's spatial weight, and
    // the first 64 IR weights.
    std::array<float, (kTaps / 2 + 1) * 64> heads;
    for (int o = 0; o < nHalf; ++o) {
        scaledHead(depthW, lower[o].space, heads.data() + static_cast<std::size_t>(o) * 64);
    }
    float* const irHead = heads.data() + static_cast<std::size_t>(nHalf) * 64;
    scaledHead(irW, 1.0f, irHead);
    const LookupFor<F> irTable = makeLookup<F>(irW, irHead);
    const Float wCentre = Float{} + centreWeight;
    for (int pr = 0; pr < rows - r; ++pr) {  // padded rows y0 - r .. y1 - 1
        // Pair weights of this row with the rows below it.
        for (int o = 0; o < nHalf; ++o) {
            const Offset& off = lower[o];
            const int from = std::max(0, -off.dx);
            const int last = std::min(pw, pw - off.dx) - n;
            const float* a = pd.data() + static_cast<std::size_t>(pr) * pw;
            const float* b = pd.data() + static_cast<std::size_t>(pr + off.dy) * pw + off.dx;
            const std::int32_t* ai = ir ? pi.data() + static_cast<std::size_t>(pr) * pw : nullptr;
            const std::int32_t* bi = ir ? pi.data() + static_cast<std::size_t>(pr + off.dy) * pw + off.dx : nullptr;
            float* dst = weights(pr, o);
            const Float space = Float{} + off.space;
            const LookupFor<F> depthTable = makeLookup<F>(depthW, heads.data() + static_cast<std::size_t>(o) * 64);
            if (ir) {
                weightRow<true, F>(a, b, ai, bi, from, last, space, depthTable, irTable, dst);
            } else {
                weightRow<false, F>(a, b, ai, bi, from, last, space, depthTable, irTable, dst);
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
        // The sums of the row's centres, tap row by tap row and left to
        // right within a tap row (the order of the straightforward form),
        // accumulated in two row-long arrays that stay in the first-level
        // cache: one pass over the row per tap row keeps the pointers of its
        // k taps in registers.
        for (int dy = -r; dy <= r; ++dy) {
            const float* wRow[k];
            const float* dRow[k];
            for (int j = 0; j < k; ++j) {
                const int t = (dy + r) * k + j;
                wRow[j] = wTap[t] == nullptr ? nullptr : wTap[t] + r;
                dRow[j] = dTap[t] + r;
            }
            for (int x = 0; x < chunks * n; x += n) {
                Float nm = dy == -r ? Float{} : load<Float>(sumNum + x);
                Float dn = dy == -r ? Float{} : load<Float>(sumDen + x);
#pragma GCC unroll 8
                for (int j = 0; j < k; ++j) {
                    const Float weight = dy == 0 && j == r ? wCentre : load<Float>(wRow[j] + x);
                    nm = nm + weight * load<Float>(dRow[j] + x);
                    dn = dn + weight;
                }
                store(sumNum + x, nm);
                store(sumDen + x, dn);
            }
        }
        for (int x = 0;; x = std::min(x + n, w - n)) {
            const Int filtered = __builtin_convertvector(load<Float>(sumNum + x) / load<Float>(sumDen + x) + 0.5f, Int);
            const long at = static_cast<long>(y) * w + x;
            const Int orig = __builtin_convertvector(load<Sample>(depth.data + at), Int);
            const Int valid = validMask(orig);
            store(out.dst + at, __builtin_convertvector(select(valid, filtered, orig), Sample));
            if (x == w - n) break;
        }
    }
}

// flatten: the look-ups and gathers, which carry their own instruction set,
// are inlined into the kernel (a call per look-up would pass the vectors
// through memory).
template <int R>
__attribute__((target("avx2"), flatten)) void BilateralFilter::applyAvx2(const Plane& depth, const std::uint16_t* ir,
                                                                const RowBand& out) const {
    applyVec<R, F32x8>(depth, ir, out);
}

template <int R>
__attribute__((target("avx512f,avx512bw"), flatten)) void BilateralFilter::applyAvx512(const Plane& depth,
                                                                              const std::uint16_t* ir,
                                                                              const RowBand& out) const {
    applyVec<R, F32x16>(depth, ir, out);
}

template void BilateralFilter::applyAvx2<1>(const Plane&, const std::uint16_t*, const RowBand&) const;
template void BilateralFilter::applyAvx2<2>(const Plane&, const std::uint16_t*, const RowBand&) const;
template void BilateralFilter::applyAvx512<1>(const Plane&, const std::uint16_t*, const RowBand&) const;
template void BilateralFilter::applyAvx512<2>(const Plane&, const std::uint16_t*, const RowBand&) const;

}  // namespace qor::smoothing
