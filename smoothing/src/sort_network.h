// Compare-exchange networks over SIMD vectors (GCC vector extensions).
//
// sortNet<N>(v) sorts N vectors lane by lane with Batcher's odd-even merge
// network. It is fully unrolled at compile time, so when only some outputs
// are used the compiler drops every comparison that does not feed them:
// a median is then a pruned sort.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace qor::smoothing {

// 16 lanes of unsigned 16-bit samples (one AVX2 register), and 32 lanes
// (one AVX-512 register). Everything below works on either; a function
// compiled for AVX-512 instantiates it with U16x32.
// They are value types only: memory is read and written through loadV and
// storeU16, which need no alignment.
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using U16x32 = std::uint16_t __attribute__((vector_size(64)));
using U64x4 = std::uint64_t __attribute__((vector_size(32)));
using U64x8 = std::uint64_t __attribute__((vector_size(64)));

// Samples in a vector of type V.
template <class V>
inline constexpr int kLanesOf = static_cast<int>(sizeof(V) / sizeof(std::uint16_t));

template <class V>
[[gnu::always_inline]] inline V vmin(V a, V b) {
    return a < b ? a : b;
}
template <class V>
[[gnu::always_inline]] inline V vmax(V a, V b) {
    return a < b ? b : a;
}

template <class V>
[[gnu::always_inline]] inline void compareExchange(V& a, V& b) {
    const V lo = vmin(a, b);
    b = vmax(a, b);
    a = lo;
}

template <class V>
[[gnu::always_inline]] inline V loadV(const std::uint16_t* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline U16x16 loadU16(const std::uint16_t* p) { return loadV<U16x16>(p); }

template <class V>
[[gnu::always_inline]] inline void storeU16(std::uint16_t* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Whether any lane of a comparison mask is set.
template <class V>
[[gnu::always_inline]] inline bool anyLane(V mask) {
    using U64 = std::conditional_t<sizeof(V) == sizeof(U64x4), U64x4, U64x8>;
    const U64 q = reinterpret_cast<U64>(mask);
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < sizeof(V) / sizeof(std::uint64_t); ++i) {
        any |= q[i];
    }
    return any != 0;
}

namespace detail {

// Batcher's odd-even merge sort for the next power of two above n; pairs
// touching an index >= n are left out (those inputs act as +infinity).
template <int N>
constexpr int batcherCount() {
    int p2 = 1;
    while (p2 < N) p2 <<= 1;
    int count = 0;
    for (int p = 1; p < p2; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < p2; j += 2 * k)
                for (int i = 0; i < k && i + j + k < p2; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < N) ++count;
    return count;
}

template <int N>
constexpr auto batcherPairs() {
    std::array<std::pair<int, int>, batcherCount<N>()> pairs{};
    int p2 = 1;
    while (p2 < N) p2 <<= 1;
    int n = 0;
    for (int p = 1; p < p2; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < p2; j += 2 * k)
                for (int i = 0; i < k && i + j + k < p2; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < N) pairs[n++] = {i + j, i + j + k};
    return pairs;
}

}  // namespace detail

namespace detail {

template <int N>
inline constexpr auto kBatcherPairs = batcherPairs<N>();

template <int N, class V, std::size_t... I>
[[gnu::always_inline]] inline void applyPairs(V* v, std::index_sequence<I...>) {
    (compareExchange(v[kBatcherPairs<N>[I].first], v[kBatcherPairs<N>[I].second]), ...);
}

}  // namespace detail

// Everything here must be inlined into the caller: only then does it run
// with the caller's instruction set and lose the comparisons whose results
// are not used.
template <int N, class V>
[[gnu::always_inline]] inline void sortNet(V* v) {
    detail::applyPairs<N>(v, std::make_index_sequence<detail::kBatcherPairs<N>.size()>{});
}

namespace detail {

// Batcher's odd-even merge of a sorted list A (NA entries, in v[0, NA)) and a
// sorted list B (NB entries, in v[NA, NA + NB)), laid out as two halves of P
// wires padded with +infinity. Padding is tracked while the network is built:
// a comparison with +infinity above is dropped, one with +infinity below
// becomes a relabelling, so only comparisons of real samples remain.
template <int NA, int NB>
struct MergeNetwork {
    std::array<std::pair<int, int>, 128> pairs{};  // slots of v: min to first, max to second
    int count = 0;
    std::array<int, NA + NB> rankSlot{};  // after the merge, rank r is in v[rankSlot[r]]
};

template <int NA, int NB>
constexpr MergeNetwork<NA, NB> makeMergeNetwork() {
    int p = 1;
    while (p < NA || p < NB) p <<= 1;
    std::array<int, 64> slot{};  // slot of each wire, -1 for +infinity
    for (int i = 0; i < p; ++i) {
        slot[i] = i < NA ? i : -1;
        slot[p + i] = i < NB ? NA + i : -1;
    }
    MergeNetwork<NA, NB> net;
    for (int k = p; k >= 1; k >>= 1)
        for (int j = k % p; j + k < 2 * p; j += 2 * k)
            for (int i = 0; i < k && i + j + k < 2 * p; ++i) {
                if ((i + j) / (2 * p) != (i + j + k) / (2 * p)) continue;
                const int a = i + j;
                const int b = i + j + k;
                if (slot[b] < 0) continue;
                if (slot[a] < 0) {
                    slot[a] = slot[b];
                    slot[b] = -1;
                    continue;
                }
                net.pairs[net.count++] = {slot[a], slot[b]};
            }
    for (int r = 0; r < NA + NB; ++r) net.rankSlot[r] = slot[r];
    return net;
}

template <int NA, int NB>
inline constexpr auto kMerge = makeMergeNetwork<NA, NB>();

template <int NA, int NB, class V, std::size_t... I>
[[gnu::always_inline]] inline void applyMergePairs(V* v, std::index_sequence<I...>) {
    (compareExchange(v[kMerge<NA, NB>.pairs[I].first], v[kMerge<NA, NB>.pairs[I].second]), ...);
}

}  // namespace detail

// Merges sorted v[0, NA) with sorted v[NA, NA + NB); afterwards rank r of
// the whole is v[mergedSlot<NA, NB>(r)].
template <int NA, int NB, class V>
[[gnu::always_inline]] inline void mergeNet(V* v) {
    detail::applyMergePairs<NA, NB>(v, std::make_index_sequence<detail::kMerge<NA, NB>.count>{});
}

template <int NA, int NB>
constexpr int mergedSlot(int rank) {
    return detail::kMerge<NA, NB>.rankSlot[rank];
}

}  // namespace qor::smoothing
