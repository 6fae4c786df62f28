// False-colour table of the depth renderer and the point-cloud view.
#include "render/color_table.h"

#include <algorithm>

namespace qor {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr std::uint32_t kDarkRed = ColorTable::kKeys.front();
constexpr std::uint32_t kBlue = ColorTable::kKeys.back();

// Channel c (0 R, 1 G, 2 B) of an RGBA word.
int channel(std::uint32_t rgba, int c) { return static_cast<int>((rgba >> (8 * c)) & 0xFF); }

// `key` with its three colour channels replaced, alpha kept.
std::uint32_t withChannels(std::uint32_t key, const int (&rgb)[3]) {
    std::uint32_t out = key & 0xFF000000;
    for (int c = 0; c < 3; ++c) {
        out |= static_cast<std::uint32_t>(rgb[c]) << (8 * c);
    }
    return out;
}

}  // namespace

ColorTable::ColorTable() : table(0x10000, kOpaqueBlack) {}

void ColorTable::setRange(RangeU16 range) {
    std::lock_guard lock(mtx);
    if (range.max == 0xFFFF) {
        range.max = 0xFFFE;  // 0xFFFF stays the invalid sample
    }
    if (ranged && range == stored) {
        return;
    }
    stored = range;
    ranged = true;

    const int min = range.min;
    const int max = range.max;
    const int d = max - min;
    if (d < 8) {
        // Too narrow to interpolate: the first d + 1 key colours as they are.
        for (int k = 0; k <= d; ++k) {
            table[min + k] = kKeys[k];
        }
    } else {
        const int f = d / 8;  // entries per segment; the last one also takes the remainder
        for (int i = 0; i < 8; ++i) {
            const int start = min + i * f;
            const int end = i == 7 ? max : min + (i + 1) * f;
            const std::uint32_t key = kKeys[i];
            float step[3];
            for (int c = 0; c < 3; ++c) {
                step[c] = static_cast<float>(channel(kKeys[i + 1], c) - channel(key, c)) / static_cast<float>(f);
            }
            table[start] = key;
            for (int k = 1; k <= end - start; ++k) {
                int rgb[3];
                for (int c = 0; c < 3; ++c) {
                    // The last segment runs up to 7 entries past its key
                    // distance; keep the channel inside a byte there.
                    const float v = static_cast<float>(channel(key, c)) + step[c] * static_cast<float>(k - 1);
                    rgb[c] = std::clamp(static_cast<int>(v), 0, 255);
                }
                table[start + k] = withChannels(key, rgb);
            }
        }
    }
    std::fill(table.begin() + max, table.begin() + 0xFFFF, kBlue);
    std::fill(table.begin(), table.begin() + min, kDarkRed);
    table[0xFFFF] = kOpaqueBlack;
    table[0] = kOpaqueWhite;
}

RangeU16 ColorTable::range() const {
    std::lock_guard lock(mtx);
    return stored;
}

void ColorTable::makeBar(RangeU16 range, int width, int height, std::vector<std::uint32_t>& out) const {
    std::lock_guard lock(mtx);
    if (width <= 0 || height <= 0) {
        out.clear();
        return;
    }
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int min = range.min;
    const int max = range.max;
    for (int i = 0; i < width; ++i) {
        const int depth = std::clamp(min + (max - min + 1) * i / width, min, std::max(min, max));
        out[i] = table[depth];
    }
    for (int row = 1; row < height; ++row) {
        std::copy_n(out.begin(), width, out.begin() + static_cast<std::ptrdiff_t>(row) * width);
    }
}

void ColorTable::lookup(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) const {
    std::lock_guard lock(mtx);
    lookupSamples(table.data(), samples, count, out);
}

std::uint32_t ColorTable::lookup(std::uint16_t sample) const {
    std::lock_guard lock(mtx);
    return table[sample];
}

LockedTable ColorTable::lockEntries() const {
    return LockedTable{std::unique_lock(mtx), table.data()};
}

}  // namespace qor
