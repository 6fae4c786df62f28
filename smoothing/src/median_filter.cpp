// Median filter.
//
// Rule, for ksize k in {3, 5} and r = k / 2:
//  - a sample that is not valid (0 or 0xFFFF) is left as it is;
//  - for a valid sample at (x, y), take the k x k window of samples at
//    (clamp(x + dx), clamp(y + dy)), |dx|, |dy| <= r, coordinates clamped to
//    the plane (the border sample repeats, as cv::medianBlur does), keep the
//    valid ones (the centre always is), sort them ascending and output the
//    one at index (n - 1) / 2 of the n kept: the median, the lower of the two
//    middle ones when n is even.
// Without invalid samples in the window this is the ordinary median of k*k
// samples, identical to cv::medianBlur.
#include "median_filter.h"

#include "sort_network.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace qor::smoothing {

namespace {

// The output sample at (x, y), straight from the rule.
std::uint16_t medianAt(const Plane& src, int ksize, int x, int y) {
    const std::uint16_t centre = src.at(x, y);
    if (!isValid(centre)) {
        return centre;
    }
    const int r = ksize / 2;
    std::array<std::uint16_t, 25> kept{};
    int n = 0;
    for (int dy = -r; dy <= r; ++dy) {
        const int yy = std::clamp(y + dy, 0, src.height - 1);
        for (int dx = -r; dx <= r; ++dx) {
            const std::uint16_t v = src.at(std::clamp(x + dx, 0, src.width - 1), yy);
            if (isValid(v)) {
                kept[n++] = v;
            }
        }
    }
    const auto mid = kept.begin() + (n - 1) / 2;
    std::nth_element(kept.begin(), mid, kept.begin() + n);
    return *mid;
}

}  // namespace

void medianPlain(const Plane& src, int ksize, const RowBand& out) {
    for (int y = out.y0; y < out.y1; ++y) {
        std::uint16_t* row = out.dst + static_cast<long>(y) * src.width;
        for (int x = 0; x < src.width; ++x) {
            row[x] = medianAt(src, ksize, x, y);
        }
    }
}

namespace {

// Samples enter the networks shifted down by one (wrapping), so that the
// two invalid values 0 and 0xFFFF become the two largest, 0xFFFF and 0xFFFE:
// the order of valid samples is kept, and a window holds an invalid sample
// exactly when its largest shifted value is above 0xFFFD.
template <class V>
[[gnu::always_inline]] inline V one() {
    return V{} + 1;
}
template <class V>
[[gnu::always_inline]] inline V lastValid() {
    return V{} + 0xFFFD;
}

// Everything below works on vectors V of 16 (AVX2 or baseline) or 32
// (AVX-512) lanes. Every loop over vectors is unrolled (#pragma GCC unroll)
// so that the vectors stay in registers and network slots are compile-time
// indices.

// Sorts the k samples of kLanesOf<V> neighbouring columns of one window row
// band, starting at column x, and stores rank i at cols[i] + x. The first
// and the last chunk also write the repeated border columns (r on each side,
// stored from the registers: reading back a sample just stored inside a
// vector stalls the load until the store has left the store buffer, and the
// row's first windows read these columns right away).
template <int K, class V>
[[gnu::always_inline]] inline void sortColumns(const std::uint16_t* const* rows, int x, int w, std::uint16_t* const* cols) {
    constexpr int kLanes = kLanesOf<V>;
    V v[K];
    #pragma GCC unroll 32
    for (int i = 0; i < K; ++i) {
        v[i] = loadV<V>(rows[i] + x) - one<V>();
    }
    sortNet<K>(v);
    #pragma GCC unroll 32
    for (int i = 0; i < K; ++i) {
        if (x == 0) {
            storeU16(cols[i] - K / 2, V{} + v[i][0]);  // the left border; lanes from r on are overwritten next
        }
        storeU16(cols[i] + x, v[i]);
        if (x == w - kLanes) {
            storeU16(cols[i] + w, V{} + v[i][kLanes - 1]);  // the right border and slack past the padded row
        }
    }
}

// Per output row: the sorted columns (rank i of padded column j in
// col[i][j]) and, for the 5x5 window, each pair of neighbouring columns
// merged into a sorted list of ten (rank i of columns j, j+1 in pair[i][j]).
struct Columns {
    std::uint16_t* col[5];
    std::uint16_t* pair[10];
};

// Median of the windows whose leftmost padded column is x, x + 1, ... (one
// per lane), from their sorted columns. Sets `top` to each window's largest
// shifted sample: above lastValid where the window holds an invalid sample.
template <int K, class V>
struct WindowMedian;

template <class V>
struct WindowMedian<3, V> {
    [[gnu::always_inline]] static V at(const Columns& c, int x, V& top) {
        // With sorted columns the 3x3 median is the median of: the largest
        // column minimum, the median of column medians, the smallest maximum.
        V lo[3], mid[3], hi[3];
        #pragma GCC unroll 32
        for (int j = 0; j < 3; ++j) {
            lo[j] = loadV<V>(c.col[0] + x + j);
            mid[j] = loadV<V>(c.col[1] + x + j);
            hi[j] = loadV<V>(c.col[2] + x + j);
        }
        top = vmax(vmax(hi[0], hi[1]), hi[2]);
        sortNet<3>(mid);
        V m[3] = {vmax(vmax(lo[0], lo[1]), lo[2]), mid[1], vmin(vmin(hi[0], hi[1]), hi[2])};
        sortNet<3>(m);
        return m[1];
    }
};

template <class V>
struct WindowMedian<5, V> {
    [[gnu::always_inline]] static V at(const Columns& c, int x, V& top) {
        // Columns x, x+1 and x+2, x+3 come merged in pairs; merging the two
        // pairs gives the sorted 20 samples S of four columns, of which only
        // ranks 7 .. 12 are needed. With the fifth column E sorted, rank 12
        // of all 25 is min over i = 0 .. 5 of max(S[12 - i], E[i - 1])
        // (E[-1] taken as below everything): the i smallest of E and the
        // 13 - i smallest of S make up the 13 smallest for the right i.
        V s[20];
        #pragma GCC unroll 32
        for (int i = 0; i < 10; ++i) {
            s[i] = loadV<V>(c.pair[i] + x);
            s[10 + i] = loadV<V>(c.pair[i] + x + 2);
        }
        // The largest of each pair is its rank 9.
        top = vmax(vmax(s[9], s[19]), loadV<V>(c.col[4] + x + 4));
        mergeNet<10, 10>(s);
        V e[5];
        #pragma GCC unroll 32
        for (int i = 0; i < 5; ++i) {
            e[i] = loadV<V>(c.col[i] + x + 4);
        }
        V median = s[mergedSlot<10, 10>(12)];
        #pragma GCC unroll 32
        for (int i = 1; i <= 5; ++i) {
            median = vmin(median, vmax(s[mergedSlot<10, 10>(12 - i)], e[i - 1]));
        }
        return median;
    }
};

// Windows holding invalid samples: all k*k shifted samples are sorted (the
// invalid ones end up last), and with n valid samples in the window the lane
// takes rank (n - 1) / 2. Only ranks up to (k*k - 1) / 2 can be asked for,
// so the compiler drops the rest of the sort.
template <int K, class V>
[[gnu::always_inline]] inline V windowMedianOfValid(const Columns& c, int x) {
    constexpr int N = K * K;
    V all[N];
    V valid = V{} + std::uint16_t{N};
    #pragma GCC unroll 32
    for (int j = 0; j < K; ++j) {
        #pragma GCC unroll 32
        for (int i = 0; i < K; ++i) {
            all[j * K + i] = loadV<V>(c.col[i] + x + j);
            valid += (V)(all[j * K + i] > lastValid<V>());  // a true lane is all ones: -1
        }
    }
    sortNet<N>(all);
    const V rank = (valid - one<V>()) >> 1;
    V result = all[0];
    #pragma GCC unroll 32
    for (int i = 1; i <= (N - 1) / 2; ++i) {
        result = rank == static_cast<std::uint16_t>(i) ? all[i] : result;
    }
    return result;
}

// Whether any lane of a vector is above a limit: the generic form, and
// single-instruction tests for AVX2 and AVX-512 (the generic reduction takes
// eight). The kernels that use the latter are flattened, so that they are
// inlined with their own instruction set.
struct IsaBase {
    template <class V>
    [[gnu::always_inline]] static bool anyAbove(V v, V limit) {
        return anyLane(V(v > limit));
    }
};
struct IsaAvx2 {
    __attribute__((target("avx2"))) static bool anyAbove(U16x16 v, U16x16 limit) {
        const __m256i mask = reinterpret_cast<__m256i>(v > limit);
        return !_mm256_testz_si256(mask, mask);
    }
};
struct IsaAvx512 {
    __attribute__((target("avx512bw"))) static bool anyAbove(U16x32 v, U16x32 limit) {
        return _mm512_cmpgt_epu16_mask(reinterpret_cast<__m512i>(v), reinterpret_cast<__m512i>(limit)) != 0;
    }
};

template <int K, class V, class Isa>
[[gnu::always_inline]] inline void medianRowsBody(const Plane& src, const RowBand& out) {
    constexpr int r = K / 2;
    constexpr int kLanes = kLanesOf<V>;
    const int w = src.width;
    // Each sorted column row and pair row sits in its own region of whole
    // cache lines, placed so that the chunk stores (at multiples of the
    // vector width from the first real column) are aligned: a store that
    // straddles two cache lines costs about twice as much. A region holds
    // the left border, the row and the slack of the right border's store.
    constexpr int kLine = 64 / sizeof(std::uint16_t);
    const int stride = (kLine + w + kLanes + kLine - 1) / kLine * kLine;
    thread_local std::vector<std::uint16_t> store;  // kept per thread between calls
    store.resize(static_cast<std::size_t>(K == 5 ? 15 : K) * stride + kLine);
    std::uint16_t* const base = store.data() + (kLine - reinterpret_cast<std::uintptr_t>(store.data()) / sizeof(std::uint16_t) % kLine) % kLine;
    Columns c{};
    std::uint16_t* colsAtX[K];
    for (int i = 0; i < K; ++i) {
        colsAtX[i] = base + static_cast<std::size_t>(i) * stride + kLine;
        c.col[i] = colsAtX[i] - r;
    }
    if constexpr (K == 5) {
        for (int i = 0; i < 10; ++i) {
            c.pair[i] = base + static_cast<std::size_t>(5 + i) * stride;
        }
    }
    const int lastX = w - kLanes;  // the final chunk overlaps the one before it
    const int lastPair = w + 2 - kLanes;
    for (int y = out.y0; y < out.y1; ++y) {
        const std::uint16_t* rows[K];
        for (int i = 0; i < K; ++i) {
            rows[i] = src.data + static_cast<long>(std::clamp(y - r + i, 0, src.height - 1)) * w;
        }
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            sortColumns<K, V>(rows, x, w, colsAtX);
            if (x == lastX) break;
        }
        if constexpr (K == 5) {
            // Pairs j, j+1 for every padded column j that starts one: 0 .. w+1.
            for (int j = 0;; j = std::min(j + kLanes, lastPair)) {
                V v[10];
#pragma GCC unroll 32
                for (int i = 0; i < 5; ++i) {
                    v[i] = loadV<V>(c.col[i] + j);
                    v[5 + i] = loadV<V>(c.col[i] + j + 1);
                }
                mergeNet<5, 5>(v);
#pragma GCC unroll 32
                for (int i = 0; i < 10; ++i) {
                    storeU16(c.pair[i] + j, v[mergedSlot<5, 5>(i)]);
                }
                if (j == lastPair) break;
            }
        }
        std::uint16_t* dst = out.dst + static_cast<long>(y) * w;
        const std::uint16_t* centre = rows[r];
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            V top;
            V median = WindowMedian<K, V>::at(c, x, top);
            if (Isa::anyAbove(top, lastValid<V>())) {
                const V invalid = top > lastValid<V>();
                median = invalid ? windowMedianOfValid<K, V>(c, x) : median;
                const V centreShifted = loadV<V>(centre + x) - one<V>();
                median = centreShifted > lastValid<V>() ? centreShifted : median;  // an invalid centre stays
            }
            storeU16(dst + x, median + one<V>());
            if (x == lastX) break;
        }
    }
}

// The body compiled three times: for AVX-512 (32 lanes), AVX2 and the
// baseline (16 lanes); chosen at run time (no ifunc: sanitizer runtimes are
// not ready when ifunc resolvers run).
template <int K>
__attribute__((target("avx512bw"), flatten)) void medianRowsAvx512(const Plane& src, const RowBand& out) {
    medianRowsBody<K, U16x32, IsaAvx512>(src, out);
}

template <int K>
__attribute__((target("avx2"), flatten)) void medianRowsAvx2(const Plane& src, const RowBand& out) {
    medianRowsBody<K, U16x16, IsaAvx2>(src, out);
}

template <int K>
void medianRowsBase(const Plane& src, const RowBand& out) {
    medianRowsBody<K, U16x16, IsaBase>(src, out);
}

template <int K>
void medianRows(const Plane& src, const RowBand& out) {
    const Simd simd = simdLevel();
    if (simd == Simd::Avx512 && src.width >= kLanesOf<U16x32>) {
        medianRowsAvx512<K>(src, out);
    } else if (simd >= Simd::Avx2) {
        medianRowsAvx2<K>(src, out);
    } else {
        medianRowsBase<K>(src, out);
    }
}

}  // namespace

void medianFast(const Plane& src, int ksize, const RowBand& out) {
    if (src.width < kLanesOf<U16x16>) {
        medianPlain(src, ksize, out);
    } else if (ksize == 3) {
        medianRows<3>(src, out);
    } else {
        medianRows<5>(src, out);
    }
}

}  // namespace qor::smoothing
