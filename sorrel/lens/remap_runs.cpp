#include "lens/remap_runs.h"

#include <algorithm>
#include <cstring>

namespace qor {

namespace {

// Samples moved by one block copy: 32 bytes, two 16-byte vector moves on
// any x86-64 (the size is a constant, so the copy needs no library call).
constexpr std::size_t kBlock = 16;
constexpr std::size_t kMaxLen = 0xFFFF;

inline void copyBlock(std::uint16_t* dst, const std::uint16_t* src) {
    __builtin_memcpy(dst, src, kBlock * sizeof(std::uint16_t));
}

inline void fillBlock(std::uint16_t* dst, std::uint16_t value) {
    std::uint16_t block[kBlock];
    std::fill(block, block + kBlock, value);
    __builtin_memcpy(dst, block, sizeof block);
}

}  // namespace

void RemapRuns::clear() {
    runs.clear();
    count = 0;
}

void RemapRuns::build(const std::vector<std::int32_t>& table) {
    clear();
    const std::size_t n = table.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::int32_t src = table[pos];
        std::size_t len = 1;
        if (src >= 0) {
            while (pos + len < n && len < kMaxLen && table[pos + len] == src + static_cast<std::int32_t>(len)) {
                ++len;
            }
        } else {
            while (pos + len < n && len < kMaxLen && table[pos + len] == src) {
                ++len;
            }
        }
        // Whole blocks from the start of the run cover at least kBlock
        // samples and at most len rounded up to a block.
        const std::size_t span = std::max(kBlock, (len + kBlock - 1) / kBlock * kBlock);
        const bool wide = pos + span <= n && (src < 0 || static_cast<std::size_t>(src) + span <= n);
        runs.push_back(Run{src, static_cast<std::uint16_t>(len), wide});
        pos += len;
    }
    count = n;
}

void RemapRuns::apply(const std::uint16_t* in, std::uint16_t fill, std::uint16_t* out) const {
    std::uint16_t* dst = out;
    for (const Run& r : runs) {
        if (r.src >= 0) {
            const std::uint16_t* src = in + r.src;
            if (r.wide) {
                for (std::size_t k = 0; k < r.len; k += kBlock) {
                    copyBlock(dst + k, src + k);
                }
            } else {
                std::memcpy(dst, src, r.len * sizeof(std::uint16_t));
            }
        } else {
            const std::uint16_t value = r.src == kFillCode ? fill : 0;
            if (r.wide) {
                for (std::size_t k = 0; k < r.len; k += kBlock) {
                    fillBlock(dst + k, value);
                }
            } else {
                std::fill(dst, dst + r.len, value);
            }
        }
        dst += r.len;
    }
}

}  // namespace qor
