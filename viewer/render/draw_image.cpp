// Base of the image renderers: buffers, running average, snapshot mean and
// deviation, Double-size scaling.
#include "render/draw_image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace qor {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// A standard deviation in tenths of a sample unit, rounded, saturated.
std::uint16_t deviationTenths(float sd) {
    const double t = (std::trunc(static_cast<double>(sd) * 100.0) + 5.0) / 10.0;
    return t >= 65535.0 ? 0xFFFF : static_cast<std::uint16_t>(t);
}

// Samples per block of draw(): 8192 samples with their picture and sums
// (80 KiB) stay in the second-level cache.
constexpr std::size_t kBlock = 8192;

}  // namespace


void DrawImage::setImageFormat(const ImageFormat& format) {
    std::lock_guard lock(mtx);
    fmt = format;
    pictureScale = scaleValue;
    const std::size_t pixels = fmt.pixels;
    const std::size_t scaledPixels = pixels * pictureScale * pictureScale;
    current.assign(pixels, 0);
    averaged.assign(pixels, 0);
    sum.assign(pixels, 0);
    scaled.assign(pictureScale >= 2 ? scaledPixels : 0, 0);
    rgbaImage.assign(scaledPixels, kOpaqueBlack);
    clear();
}

std::uint16_t DrawImage::valueAt(std::uint32_t x, std::uint32_t y) {
    std::lock_guard lock(mtx);
    if (x >= fmt.width || y >= fmt.height) {
        return 0;
    }
    const std::size_t i = static_cast<std::size_t>(y) * fmt.width + x;
    return i < averaged.size() ? averaged[i] : 0;
}

void DrawImage::clear() {
    std::lock_guard lock(mtx);
    std::fill(current.begin(), current.end(), 0);
    std::fill(scaled.begin(), scaled.end(), 0);
    std::fill(rgbaImage.begin(), rgbaImage.end(), kOpaqueBlack);
    std::fill(sum.begin(), sum.end(), 0);
    std::fill(averaged.begin(), averaged.end(), 0);
    frameCounter = 0;
}

void DrawImage::beginSnapshot(std::uint8_t frames) {
    std::lock_guard lock(mtx);
    std::fill(rgbaImage.begin(), rgbaImage.end(), kOpaqueBlack);
    std::fill(sum.begin(), sum.end(), 0);
    snapFrames.assign(frames, std::vector<std::uint16_t>(fmt.pixels, 0));
    stdImage.assign(fmt.pixels, 0);
    frameCounter = 0;
    snapLength = frames;
}

void DrawImage::endSnapshot() {
    std::lock_guard lock(mtx);
    frameCounter = 0;
    snapFrames.clear();
    snapFrames.shrink_to_fit();
    stdImage.clear();
    stdImage.shrink_to_fit();
}

void DrawImage::draw(const ImageData& plane) {
    std::lock_guard lock(mtx);
    if (current.empty()) {
        return;  // no format: the mode does not deliver this plane
    }
    copyPlane(plane, current);
    if (pictureScale >= 2) {
        colorizeCurrent();
        accumulate();
        return;
    }
    // Copy, colour and sum one block at a time, so that each block's
    // samples are still in the cache for the next step: the same result as
    // three passes over the plane, at the memory traffic of one.
    const std::size_t n = std::min(current.size(), rgbaImage.size());
    for (std::size_t begin = 0; begin < n; begin += kBlock) {
        const std::size_t count = std::min(kBlock, n - begin);
        colorize(current.data() + begin, count, rgbaImage.data() + begin);
        sumSamples(begin, begin + count);
    }
    if (++frameCounter >= averageFrames) {
        closePeriod();
        frameCounter = 0;
    }
}

bool DrawImage::addSnapshotFrame(const ImageData& plane) {
    std::lock_guard lock(mtx);
    if (frameCounter >= snapLength || static_cast<std::size_t>(frameCounter) >= snapFrames.size()) {
        return false;  // complete, or no snapshot begun
    }
    if (frameCounter == 0) {
        copyPlane(plane, current);
        averaged = current;
        // The format may have changed since beginSnapshot.
        for (auto& frame : snapFrames) {
            frame.resize(current.size());
        }
        stdImage.assign(current.size(), 0);
    }
    const bool last = frameCounter + 1 == snapLength;
    // The stored frame is taken at the format's size, whatever the plane holds.
    std::vector<std::uint16_t>& slot = snapFrames[static_cast<std::size_t>(frameCounter)];
    copyPlane(plane, slot);
    accumulateSnapshot(slot.data(), last);
    if (last) {
        colorizeCurrent();
    }
    ++frameCounter;
    return last;
}

void DrawImage::setAverageFrames(std::uint16_t rate) {
    std::lock_guard lock(mtx);
    frameCounter = 0;
    averageFrames = std::max(rate / 200, 1);
}

void DrawImage::setScale(std::uint16_t scale) {
    std::lock_guard lock(mtx);
    if (scale != 0) {
        scaleValue = scale;
    }
}

void DrawImage::recolor() {
    std::lock_guard lock(mtx);
    colorizeCurrent();
}

void DrawImage::accumulate() {
    sumSamples(0, current.size());
    if (++frameCounter >= averageFrames) {
        closePeriod();
        frameCounter = 0;
    }
}

void DrawImage::sumSamples(std::size_t begin, std::size_t end) {
    const std::uint16_t* v = current.data();
    std::uint32_t* s = sum.data();
    for (std::size_t i = begin; i < end; ++i) {
        s[i] += v[i];
    }
}

void DrawImage::closePeriod() {
    const auto frames = static_cast<std::uint32_t>(averageFrames);
    for (std::size_t i = 0; i < averaged.size(); ++i) {
        averaged[i] = static_cast<std::uint16_t>(sum[i] / frames);
    }
    std::fill(sum.begin(), sum.end(), 0);
}

void DrawImage::accumulateSnapshot(const std::uint16_t* samples, bool last) {
    const std::size_t pixels = current.size();
    for (std::size_t i = 0; i < pixels; ++i) {
        sum[i] += samples[i];
    }
    if (!last) {
        return;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        finishSnapshotPixel(i, sum[i], snapLength, false);
        sum[i] = 0;
    }
}

void DrawImage::finishSnapshotPixel(std::size_t i, std::uint32_t total, std::uint32_t count, bool validDepthOnly) {
    const auto mean = static_cast<std::uint16_t>((total * 10 / count + 5) / 10);
    averaged[i] = mean;
    current[i] = mean;
    const float exact = static_cast<float>(total) / static_cast<float>(count);
    float variance = 0.0f;
    for (const auto& frame : snapFrames) {
        const std::uint16_t v = frame[i];
        if (!validDepthOnly || (v != 0 && v != 0xFFFF)) {
            const float diff = static_cast<float>(v) - exact;
            variance += diff * diff / static_cast<float>(count);
        }
    }
    stdImage[i] = deviationTenths(std::sqrt(variance));
}

void DrawImage::colorizeCurrent() {
    if (current.empty()) {
        return;
    }
    const int w = fmt.width;
    const int h = fmt.height;
    if (pictureScale >= 2 && static_cast<std::size_t>(w) * h == current.size()) {
        const int s = pictureScale;
        const cv::Mat src(h, w, CV_16UC1, current.data());
        cv::Mat dst(h * s, w * s, CV_16UC1, scaled.data());
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_NEAREST);
        colorize(scaled.data(), scaled.size(), rgbaImage.data());
    } else {
        colorize(current.data(), std::min(current.size(), rgbaImage.size()), rgbaImage.data());
    }
}

void DrawImage::copyPlane(const ImageData& plane, std::vector<std::uint16_t>& dst) {
    const std::size_t n = std::min(plane.data.size(), dst.size());
    std::copy_n(plane.data.begin(), n, dst.begin());
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), 0);
}

}  // namespace qor
