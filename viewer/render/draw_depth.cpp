// Depth renderer.
#include "render/draw_depth.h"

#include <algorithm>

namespace qor {

namespace {

bool valid(std::uint16_t v) { return v != 0 && v != 0xFFFF; }

}  // namespace

DrawDepth::DrawDepth(std::shared_ptr<ColorTable> table) : colors(std::move(table)) {}

void DrawDepth::setImageFormat(const ImageFormat& format) {
    std::lock_guard lock(mtx);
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

void DrawDepth::colorize(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) {
    if (colors) {
        colors->lookup(samples, count, out);
    }
}

void DrawDepth::sumSamples(std::size_t begin, std::size_t end) {
    const std::uint16_t* v = current.data();
    std::uint32_t* s = sum.data();
    std::uint16_t* c = validCount.data();
    end = std::min(end, validCount.size());
    for (std::size_t i = begin; i < end; ++i) {
        // Branch-free: depth images mix valid and invalid pixels at random.
        const std::uint32_t ok = valid(v[i]) ? 1u : 0u;
        s[i] += v[i] * ok;
        c[i] = static_cast<std::uint16_t>(c[i] + ok);
    }
}

void DrawDepth::closePeriod() {
    const std::size_t n = std::min(averaged.size(), validCount.size());
    for (std::size_t i = 0; i < n; ++i) {
        averaged[i] = validCount[i] == 0 ? 0xFFFF : static_cast<std::uint16_t>(sum[i] / validCount[i]);
    }
    std::fill(sum.begin(), sum.end(), 0);
    std::fill(validCount.begin(), validCount.end(), 0);
}

void DrawDepth::accumulateSnapshot(const std::uint16_t* samples, bool last) {
    const std::size_t pixels = std::min(current.size(), validCount.size());
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t v = samples[i];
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
            current[i] = zeroCount[i] > n / 2 ? 0 : 0xFFFF;
            averaged[i] = 0xFFFF;
            stdImage[i] = 0;
        } else {
            finishSnapshotPixel(i, sum[i], c, true);
        }
        sum[i] = 0;
        validCount[i] = 0;
        zeroCount[i] = 0;
    }
}

}  // namespace qor
