// Depth renderer.
#include "render/draw_depth.h"

#include <algorithm>

namespace qor {

DrawDepth::DrawDepth(std::shared_ptr<ColorTable> table) : colors(std::move(table)) {}

void DrawDepth::setImageFormat(const ImageFormat& format) {
    std::lock_guard lock(mtx);
    // Sized before the base call, whose closing clear() reaches this class's clear() and
    // endSnapshot(), so the counts already match the new buffers.
    validCount.assign(format.pixels, 0);
    zeroCount.assign(format.pixels, 0);
    DrawImage::setImageFormat(format);
}

void DrawDepth::clear() {
    std::lock_guard lock(mtx);
    DrawImage::clear();
    std::fill(validCount.begin(), validCount.end(), 0);
    std::fill(zeroCount.begin(), zeroCount.end(), 0);
    endSnapshot();
}

void DrawDepth::beginSnapshot(std::uint8_t frames) {
    std::lock_guard lock(mtx);
    std::fill(validCount.begin(), validCount.end(), 0);
    std::fill(zeroCount.begin(), zeroCount.end(), 0);
    DrawImage::beginSnapshot(frames);
}

void DrawDepth::endSnapshot() {
    std::lock_guard lock(mtx);
    std::fill(validCount.begin(), validCount.end(), 0);
    std::fill(zeroCount.begin(), zeroCount.end(), 0);
    DrawImage::endSnapshot();
}

LockedTable DrawDepth::lockTable() {
    return colors ? colors->lockEntries() : LockedTable{};
}

std::uint16_t* DrawDepth::validCounts() {
    return validCount.data();
}

void DrawDepth::accumulateSnapshot(const std::uint16_t* samples, bool last) {
    // Bounded by both sizes so that the sums and counts are never indexed past either buffer.
    const std::size_t pixels = std::min(current.size(), validCount.size());
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t v = samples[i];
        // A 0 votes for "no distance" but is not summed; 0xFFFF is neither summed nor counted.
        if (v == 0) {
            ++zeroCount[i];
        } else if (v != 0xFFFF) {
            sum[i] += v;
            ++validCount[i];
        }
    }
    if (!last) {
        return;
    }
    const unsigned n = snapLength;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t c = validCount[i];
        if (c == 0) {
            // No valid sample: with 5 frames, 3 zeros give 3 > 2 and show 0, while 2 zeros show
            // 0xFFFF; the pixel's deviation is 0.
            current[i] = zeroCount[i] > n / 2 ? 0 : 0xFFFF;
            averaged[i] = 0xFFFF;
            stdImage[i] = 0;
        } else {
            finishSnapshotPixel(i, sum[i], c, true);
        }
        // Cleared per pixel so the next snapshot and the running average start from empty sums and
        // counts.
        sum[i] = 0;
        validCount[i] = 0;
        zeroCount[i] = 0;
    }
}

}  // namespace qor
