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

#include <algorithm>
#include <array>
#include <vector>

namespace qor::smoothing {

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

void medianPlain(const Plane& src, int ksize, const RowBand& out) {
    for (int y = out.y0; y < out.y1; ++y) {
        std::uint16_t* row = out.dst + static_cast<long>(y) * src.width;
        for (int x = 0; x < src.width; ++x) {
            row[x] = medianAt(src, ksize, x, y);
        }
    }
}

namespace {

constexpr int kLanes = 16;

// Samples enter the networks shifted down by one (wrapping), so that the
// two invalid values 0 and 0xFFFF become the two largest, 0xFFFF and 0xFFFE:
// the order of valid samples is kept, and a window holds an invalid sample
// exactly when its largest shifted value is above 0xFFFD.
const U16x16 kOne = U16x16{} + 1;
const U16x16 kLastValid = U16x16{} + 0xFFFD;

// Sorts the k samples of 16 neighbouring columns of one window row band and
// counts the invalid ones among them.
template <int K>
[[gnu::always_inline]] inline void sortColumns(const std::uint16_t* const* rows, int x, std::uint16_t* const* cols,
                                               std::uint16_t* invalidCount) {
    U16x16 v[K];
    U16x16 count = U16x16{};
    for (int i = 0; i < K; ++i) {
        v[i] = loadU16(rows[i] + x) - kOne;
        count -= (U16x16)(v[i] > kLastValid);
    }
    sortNet<K>(v);
    for (int i = 0; i < K; ++i) {
        storeU16(cols[i] + x, v[i]);
    }
    storeU16(invalidCount + x, count);
}

// Median of 16 neighbouring windows from their sorted columns;
// `c[i]` points at rank i of the window's leftmost column.
// Sets `invalid` to the lanes whose window holds an invalid sample.
template <int K>
[[gnu::always_inline]] inline U16x16 windowMedian(const std::uint16_t* const* c, int x, U16x16& invalid);

template <>
[[gnu::always_inline]] inline U16x16 windowMedian<3>(const std::uint16_t* const* c, int x, U16x16& invalid) {
    // With sorted columns the 3x3 median is the median of: the largest
    // column minimum, the median of column medians, the smallest maximum.
    U16x16 lo[3], mid[3], hi[3];
    for (int j = 0; j < 3; ++j) {
        lo[j] = loadU16(c[0] + x + j);
        mid[j] = loadU16(c[1] + x + j);
        hi[j] = loadU16(c[2] + x + j);
    }
    invalid = vmax(vmax(hi[0], hi[1]), hi[2]) > kLastValid;
    sortNet<3>(mid);
    U16x16 m[3] = {vmax(vmax(lo[0], lo[1]), lo[2]), mid[1], vmin(vmin(hi[0], hi[1]), hi[2])};
    sortNet<3>(m);
    return m[1];
}

template <>
[[gnu::always_inline]] inline U16x16 windowMedian<5>(const std::uint16_t* const* c, int x, U16x16& invalid) {
    // Sorting the rows of the column-sorted 5x5 block keeps its columns
    // sorted. Element (i, j) then has at least (i+1)(j+1) samples at or below
    // it and (5-i)(5-j) at or above it, so only the 13 elements with both
    // counts <= 13 can be the median, and exactly 6 samples lie below all of
    // them: the median is the middle of those 13.
    U16x16 row[5][5];
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            row[i][j] = loadU16(c[i] + x + j);
        }
    }
    invalid = vmax(vmax(vmax(row[4][0], row[4][1]), vmax(row[4][2], row[4][3])), row[4][4]) > kLastValid;
    for (auto& r : row) {
        sortNet<5>(r);
    }
    U16x16 cand[13] = {row[0][3], row[0][4], row[1][2], row[1][3], row[1][4], row[2][1], row[2][2],
                       row[2][3], row[3][0], row[3][1], row[3][2], row[4][0], row[4][1]};
    sortNet<13>(cand);
    return cand[6];
}

// Windows holding invalid samples: all k*k shifted samples are sorted (the
// invalid ones end up last), and with n valid samples in the window the lane
// takes rank (n - 1) / 2. Only ranks up to (k*k - 1) / 2 can be asked for,
// so the compiler drops the rest of the sort.
template <int K>
[[gnu::always_inline]] inline U16x16 windowMedianOfValid(const std::uint16_t* const* c, const std::uint16_t* counts,
                                                         int x) {
    constexpr int N = K * K;
    U16x16 all[N];
    U16x16 invalid = U16x16{};
    for (int j = 0; j < K; ++j) {
        for (int i = 0; i < K; ++i) {
            all[j * K + i] = loadU16(c[i] + x + j);
        }
        invalid += loadU16(counts + x + j);
    }
    sortNet<N>(all);
    const U16x16 rank = ((U16x16{} + std::uint16_t{N}) - invalid - kOne) >> 1;
    U16x16 result = all[0];
    for (int i = 1; i <= (N - 1) / 2; ++i) {
        result = rank == static_cast<std::uint16_t>(i) ? all[i] : result;
    }
    return result;
}

template <int K>
[[gnu::always_inline]] inline void medianRowsBody(const Plane& src, const RowBand& out) {
    constexpr int r = K / 2;
    const int w = src.width;
    const int padded = w + 2 * r;
    // Sorted columns and invalid counts per column, with r repeated
    // columns on each side (border samples repeat).
    std::vector<std::uint16_t> colStore(static_cast<std::size_t>(K + 1) * padded);
    std::uint16_t* cols[K + 1];
    std::uint16_t* colsAtX[K + 1];
    for (int i = 0; i <= K; ++i) {
        cols[i] = colStore.data() + static_cast<std::size_t>(i) * padded;
        colsAtX[i] = cols[i] + r;
    }
    std::uint16_t* counts = cols[K];
    const int lastX = w - kLanes;  // the final chunk overlaps the one before it
    for (int y = out.y0; y < out.y1; ++y) {
        const std::uint16_t* rows[K];
        for (int i = 0; i < K; ++i) {
            rows[i] = src.data + static_cast<long>(std::clamp(y - r + i, 0, src.height - 1)) * w;
        }
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            sortColumns<K>(rows, x, colsAtX, colsAtX[K]);
            if (x == lastX) break;
        }
        for (int i = 0; i <= K; ++i) {
            std::fill(cols[i], cols[i] + r, cols[i][r]);
            std::fill(cols[i] + r + w, cols[i] + padded, cols[i][r + w - 1]);
        }
        std::uint16_t* dst = out.dst + static_cast<long>(y) * w;
        const std::uint16_t* centre = rows[r];
        for (int x = 0;; x = std::min(x + kLanes, lastX)) {
            U16x16 invalid;
            U16x16 median = windowMedian<K>(cols, x, invalid);
            if (anyLane(invalid)) {
                median = invalid ? windowMedianOfValid<K>(cols, counts, x) : median;
                const U16x16 c = loadU16(centre + x) - kOne;
                median = c > kLastValid ? c : median;  // an invalid centre stays
            }
            storeU16(dst + x, median + kOne);
            if (x == lastX) break;
        }
    }
}

// The body compiled twice, for AVX2 and for the baseline; chosen at run time
// (no ifunc: sanitizer runtimes are not ready when ifunc resolvers run).
template <int K>
__attribute__((target("avx2"))) void medianRowsAvx2(const Plane& src, const RowBand& out) {
    medianRowsBody<K>(src, out);
}

template <int K>
void medianRowsBase(const Plane& src, const RowBand& out) {
    medianRowsBody<K>(src, out);
}

template <int K>
void medianRows(const Plane& src, const RowBand& out) {
    if (haveAvx2()) {
        medianRowsAvx2<K>(src, out);
    } else {
        medianRowsBase<K>(src, out);
    }
}

}  // namespace

void medianFast(const Plane& src, int ksize, const RowBand& out) {
    if (src.width < kLanes) {
        medianPlain(src, ksize, out);
    } else if (ksize == 3) {
        medianRows<3>(src, out);
    } else {
        medianRows<5>(src, out);
    }
}

}  // namespace qor::smoothing
