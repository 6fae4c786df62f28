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
#include <utility>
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

// The even and the odd lanes of the two vectors a, b taken as one list
// (a first), and the reverse: lanes of `even` and `odd` interleaved, the
// first half of the list in `zipLow`, the second in `zipHigh`.
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V evenLanes(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I)...);
}
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V oddLanes(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V zipLow(V even, V odd, std::index_sequence<I...>) {
    return __builtin_shufflevector(even, odd, ((I % 2) * kLanesOf<V> + I / 2)...);
}
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V zipHigh(V even, V odd, std::index_sequence<I...>) {
    return __builtin_shufflevector(even, odd, ((I % 2) * kLanesOf<V> + kLanesOf<V> / 2 + I / 2)...);
}
template <class V>
using LaneIndices = std::make_index_sequence<kLanesOf<V>>;

// Loads the K samples of kLanesOf<V> neighbouring columns of a window row
// band, from column x on, shifted, and sorts each column.
template <int K, class V>
[[gnu::always_inline]] inline void loadSortedColumns(const std::uint16_t* const* rows, int x, V* v) {
    #pragma GCC unroll 32
    for (int i = 0; i < K; ++i) {
        v[i] = loadV<V>(rows[i] + x) - one<V>();
    }
    sortNet<K>(v);
}

// Windows holding invalid samples: all n*n shifted samples `all` are sorted
// (the invalid ones end up last), and with m valid samples in the window the
// lane takes rank (m - 1) / 2. Only ranks up to (n*n - 1) / 2 can be asked
// for, so the compiler drops the rest of the sort.
template <int N, class V>
[[gnu::always_inline]] inline V medianOfValid(V* all) {
    V valid = V{} + std::uint16_t{N};
    #pragma GCC unroll 32
    for (int i = 0; i < N; ++i) {
        valid += (V)(all[i] > lastValid<V>());  // a true lane is all ones: -1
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

// A sample that is not valid stays as it is.
template <class V>
[[gnu::always_inline]] inline V keepInvalidCentre(const std::uint16_t* centre, V median) {
    const V centreShifted = loadV<V>(centre) - one<V>();
    return centreShifted > lastValid<V>() ? centreShifted : median;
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

// Scratch rows of sorted columns, kept per thread between calls. Each row
// sits in its own region of whole cache lines, `lead` samples into it, so
// that chunk stores at multiples of the vector width from there are
// aligned: a store that straddles two cache lines costs about twice as much.
class ScratchRows {
public:
    static constexpr int kLine = 64 / sizeof(std::uint16_t);

    ScratchRows(int rows, int length) : stride_((kLine + length + kLine - 1) / kLine * kLine) {
        thread_local std::vector<std::uint16_t> store;
        store.resize(static_cast<std::size_t>(rows) * stride_ + kLine);
        base_ = store.data() + (kLine - reinterpret_cast<std::uintptr_t>(store.data()) / sizeof(std::uint16_t) % kLine) % kLine;
    }
    // Row i; row[lead] is at the start of a cache line (lead < kLine).
    std::uint16_t* row(int i, int lead) const { return base_ + static_cast<std::size_t>(i) * stride_ + kLine - lead; }

private:
    int stride_;
    std::uint16_t* base_ = nullptr;
};

// 3x3: per output row, the three sorted columns of every padded column j
// (rank i in col[i][j]), then per window the median from three of them.
template <class V, class Isa>
[[gnu::always_inline]] inline void median3RowsBody(const Plane& src, const RowBand& out) {
    constexpr int kLanes = kLanesOf<V>;
    const int w = src.width;
    // A padded row: the left border, the row, and the slack of the right
    // border's store.
    const ScratchRows scratch(3, 1 + w + kLanes);
    std::uint16_t* col[3];
    for (int i = 0; i < 3; ++i) {
        col[i] = scratch.row(i, 1);
    }
    const int lastX = w - kLanes;  // the final chunk overlaps the one before it
    for (int y = out.y0; y < out.y1; ++y) {
        const std::uint16_t* rows[3];
        for (int i = 0; i < 3; ++i) {
            rows[i] = src.data + static_cast<long>(std::clamp(y - 1 + i, 0, src.height - 1)) * w;
        }
        // The first and the last chunk also write the repeated border
        // columns, from the registers: reading back a sample just stored
        // inside a vector stalls the load until the store has left the store
        // buffer, and the row's first windows read these columns right away.
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            V v[3];
            loadSortedColumns<3>(rows, x, v);
            #pragma GCC unroll 32
            for (int i = 0; i < 3; ++i) {
                if (x == 0) {
                    storeU16(col[i], V{} + v[i][0]);  // lanes from 1 on are overwritten next
                }
                storeU16(col[i] + 1 + x, v[i]);
                if (x == lastX) {
                    storeU16(col[i] + 1 + w, V{} + v[i][kLanes - 1]);
                }
            }
            if (x == lastX) break;
        }
        std::uint16_t* dst = out.dst + static_cast<long>(y) * w;
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            // Windows with leftmost padded column x, x + 1, ...: with sorted
            // columns the 3x3 median is the median of the largest column
            // minimum, the median of column medians and the smallest maximum.
            V lo[3], mid[3], hi[3];
            #pragma GCC unroll 32
            for (int j = 0; j < 3; ++j) {
                lo[j] = loadV<V>(col[0] + x + j);
                mid[j] = loadV<V>(col[1] + x + j);
                hi[j] = loadV<V>(col[2] + x + j);
            }
            const V top = vmax(vmax(hi[0], hi[1]), hi[2]);
            sortNet<3>(mid);
            V m[3] = {vmax(vmax(lo[0], lo[1]), lo[2]), mid[1], vmin(vmin(hi[0], hi[1]), hi[2])};
            sortNet<3>(m);
            V median = m[1];
            if (Isa::anyAbove(top, lastValid<V>())) {
                V all[9];
                #pragma GCC unroll 32
                for (int j = 0; j < 9; ++j) {
                    all[j] = loadV<V>(col[j % 3] + x + j / 3);
                }
                median = top > lastValid<V>() ? medianOfValid<9>(all) : median;
                median = keepInvalidCentre(rows[1] + x, median);
            }
            storeU16(dst + x, median + one<V>());
            if (x == lastX) break;
        }
    }
}

// 5x5: the padded columns are kept split by parity, even[i][j] holding rank
// i of padded column 2j and odd[i][j] of column 2j + 1. Each odd column is
// merged with the even one after it (pair[j]: columns 2j + 1, 2j + 2, ten
// ranks), and two neighbouring pairs make the four middle columns shared by
// the windows starting at columns 2j and 2j + 1: one merge of four columns
// serves two windows, where a window of its own would need one merge each.
template <class V, class Isa>
[[gnu::always_inline]] inline void median5RowsBody(const Plane& src, const RowBand& out) {
    constexpr int kLanes = kLanesOf<V>;
    const int w = src.width;  // >= 2 * kLanes
    // Window chunks cover 2 * kLanes windows (kLanes of each parity); the
    // last one may run past the row and is written through a copy.
    const int chunks = (w + 2 * kLanes - 1) / (2 * kLanes);
    const int lastPair = chunks * kLanes + 1 - kLanes;  // pairs 0 .. chunks * kLanes
    // Per parity a split row of (w + 4) / 2 padded columns, read up to one
    // chunk of pairs past the last window chunk.
    const ScratchRows scratch(20, w / 2 + 3 * kLanes + 4);
    std::uint16_t* even[5];
    std::uint16_t* odd[5];
    std::uint16_t* pair[10];
    for (int i = 0; i < 5; ++i) {
        even[i] = scratch.row(i, 1);
        odd[i] = scratch.row(5 + i, 1);
    }
    for (int i = 0; i < 10; ++i) {
        pair[i] = scratch.row(10 + i, 0);
    }
    const int lastX = w - 2 * kLanes;
    for (int y = out.y0; y < out.y1; ++y) {
        const std::uint16_t* rows[5];
        for (int i = 0; i < 5; ++i) {
            rows[i] = src.data + static_cast<long>(std::clamp(y - 2 + i, 0, src.height - 1)) * w;
        }
        // Sorted columns, 2 * kLanes at a time, split by parity. Source
        // column x is padded column x + 2; the final chunk may start at an
        // odd one. Border columns are stored from the registers, as in the
        // 3x3 form.
        for (int x = 0;; x = std::min(x + 2 * kLanes, lastX)) {
            V a[5], b[5];
            loadSortedColumns<5>(rows, x, a);
            loadSortedColumns<5>(rows, x + kLanes, b);
            const int p = x + 2;
            std::uint16_t* const* toEven = p % 2 == 0 ? even : odd;  // where the block's even lanes go
            std::uint16_t* const* toOdd = p % 2 == 0 ? odd : even;
            #pragma GCC unroll 32
            for (int i = 0; i < 5; ++i) {
                if (x == 0) {
                    storeU16(even[i], V{} + a[i][0]);  // padded columns 0 and 1; lanes from 1 on are overwritten next
                    storeU16(odd[i], V{} + a[i][0]);
                }
                storeU16(toEven[i] + p / 2, evenLanes(a[i], b[i], LaneIndices<V>{}));
                storeU16(toOdd[i] + (p + 1) / 2, oddLanes(a[i], b[i], LaneIndices<V>{}));
                if (x == lastX) {
                    const V last = V{} + b[i][kLanes - 1];  // padded columns w + 2 and w + 3
                    storeU16((w % 2 == 0 ? even : odd)[i] + (w + 2) / 2, last);
                    storeU16((w % 2 == 0 ? odd : even)[i] + (w + 3) / 2, last);
                }
            }
            if (x == lastX) break;
        }
        for (int j = 0;; j = std::min(j + kLanes, lastPair)) {
            V v[10];
            #pragma GCC unroll 32
            for (int i = 0; i < 5; ++i) {
                v[i] = loadV<V>(odd[i] + j);
                v[5 + i] = loadV<V>(even[i] + j + 1);
            }
            mergeNet<5, 5>(v);
            #pragma GCC unroll 32
            for (int i = 0; i < 10; ++i) {
                storeU16(pair[i] + j, v[mergedSlot<5, 5>(i)]);
            }
            if (j == lastPair) break;
        }
        std::uint16_t* dst = out.dst + static_cast<long>(y) * w;
        const std::uint16_t* centre = rows[2];
        for (int c = 0; c < chunks; ++c) {
            const int j = c * kLanes;  // windows 2j .. 2j + 2 * kLanes - 1
            // Pairs j and j + 1 merged give the sorted 20 samples S of
            // columns 2j + 1 .. 2j + 4, of which only ranks 7 .. 12 are
            // needed. With the fifth column E sorted (column 2j for the even
            // windows, 2j + 5 for the odd ones), rank 12 of all 25 is min
            // over i = 0 .. 5 of max(S[12 - i], E[i - 1]) (E[-1] taken as
            // below everything): the i smallest of E and the 13 - i smallest
            // of S make up the 13 smallest for the right i.
            V s[20];
            #pragma GCC unroll 32
            for (int i = 0; i < 10; ++i) {
                s[i] = loadV<V>(pair[i] + j);
                s[10 + i] = loadV<V>(pair[i] + j + 1);
            }
            V e[2][5];
            #pragma GCC unroll 32
            for (int i = 0; i < 5; ++i) {
                e[0][i] = loadV<V>(even[i] + j);
                e[1][i] = loadV<V>(odd[i] + j + 2);
            }
            // The largest sample of each window: a pair's largest is its rank 9.
            const V middleTop = vmax(s[9], s[19]);
            const V top[2] = {vmax(middleTop, e[0][4]), vmax(middleTop, e[1][4])};
            mergeNet<10, 10>(s);
            V median[2];
            #pragma GCC unroll 32
            for (int h = 0; h < 2; ++h) {
                median[h] = s[mergedSlot<10, 10>(12)];
                #pragma GCC unroll 32
                for (int i = 1; i <= 5; ++i) {
                    median[h] = vmin(median[h], vmax(s[mergedSlot<10, 10>(12 - i)], e[h][i - 1]));
                }
            }
            const bool whole = 2 * j + 2 * kLanes <= w;
            V result[2];
            if (Isa::anyAbove(vmax(top[0], top[1]), lastValid<V>())) {
                #pragma GCC unroll 32
                for (int h = 0; h < 2; ++h) {
                    if (!Isa::anyAbove(top[h], lastValid<V>())) {
                        continue;
                    }
                    // Columns 2j + h .. 2j + h + 4 alternate between the
                    // parities, starting with h's.
                    V all[25];
                    #pragma GCC unroll 32
                    for (int k = 0; k < 5; ++k) {
                        std::uint16_t* const* ranks = (h + k) % 2 == 0 ? even : odd;
                        #pragma GCC unroll 32
                        for (int i = 0; i < 5; ++i) {
                            all[k * 5 + i] = loadV<V>(ranks[i] + j + (h + k) / 2);
                        }
                    }
                    median[h] = top[h] > lastValid<V>() ? medianOfValid<25>(all) : median[h];
                }
                std::uint16_t centreCopy[2 * kLanes] = {};
                const std::uint16_t* centreAt = centre + 2 * j;
                if (!whole) {
                    std::copy(centreAt, centre + w, centreCopy);
                    centreAt = centreCopy;
                }
                result[0] = keepInvalidCentre(centreAt, zipLow(median[0], median[1], LaneIndices<V>{}));
                result[1] = keepInvalidCentre(centreAt + kLanes, zipHigh(median[0], median[1], LaneIndices<V>{}));
            } else {
                result[0] = zipLow(median[0], median[1], LaneIndices<V>{});
                result[1] = zipHigh(median[0], median[1], LaneIndices<V>{});
            }
            if (whole) {
                storeU16(dst + 2 * j, result[0] + one<V>());
                storeU16(dst + 2 * j + kLanes, result[1] + one<V>());
            } else {
                std::uint16_t tail[2 * kLanes];
                storeU16(tail, result[0] + one<V>());
                storeU16(tail + kLanes, result[1] + one<V>());
                std::copy(tail, tail + (w - 2 * j), dst + 2 * j);
            }
        }
    }
}

template <int K, class V, class Isa>
[[gnu::always_inline]] inline void medianRowsBody(const Plane& src, const RowBand& out) {
    if constexpr (K == 3) {
        median3RowsBody<V, Isa>(src, out);
    } else {
        median5RowsBody<V, Isa>(src, out);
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

// Rows narrower than one chunk (one vector for 3x3, two for 5x5) take the
// straightforward form.
template <int K>
void medianRows(const Plane& src, const RowBand& out) {
    constexpr int kVectorsPerChunk = K == 5 ? 2 : 1;
    const Simd simd = simdLevel();
    if (simd == Simd::Avx512 && src.width >= kVectorsPerChunk * kLanesOf<U16x32>) {
        medianRowsAvx512<K>(src, out);
    } else if (src.width < kVectorsPerChunk * kLanesOf<U16x16>) {
        medianPlain(src, K, out);
    } else if (simd >= Simd::Avx2) {
        medianRowsAvx2<K>(src, out);
    } else {
        medianRowsBase<K>(src, out);
    }
}

}  // namespace

void medianFast(const Plane& src, int ksize, const RowBand& out) {
    if (ksize == 3) {
        medianRows<3>(src, out);
    } else {
        medianRows<5>(src, out);
    }
}

}  // namespace qor::smoothing
