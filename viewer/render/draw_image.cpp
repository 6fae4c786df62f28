// Base of the image renderers: buffers, running average, snapshot mean and
// deviation, Double-size scaling.
#include "render/draw_image.h"

#include "render/draw_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor {

namespace {

// The picture's cleared value: opaque alpha, colour bytes zero.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// A standard deviation in tenths of a sample unit, rounded, saturated.
std::uint16_t deviationTenths(float sd) {
    // Rounds through hundredths: sd 1.234 gives trunc(123.4) = 123, (123 + 5) / 10 = 12.8, stored
    // as 12 tenths; sd 1.256 gives 130 / 10 = 13.
    const double t = (std::trunc(static_cast<double>(sd) * 100.0) + 5.0) / 10.0;
    return t >= 65535.0 ? 0xFFFF : static_cast<std::uint16_t>(t);
}

// Stands in for the samples past the end of a plane shorter than its format.
constexpr std::size_t kZeroRun = 1024;
constexpr std::uint16_t kZeros[kZeroRun] = {};

}  // namespace


void DrawImage::setImageFormat(const ImageFormat& format) {
    std::lock_guard lock(mtx);
    fmt = format;
    // The requested scale is adopted only here, so setScale alone never resizes the picture.
    pictureScale = scaleValue;
    const std::size_t pixels = fmt.pixels;
    const std::size_t scaledPixels = pixels * pictureScale * pictureScale;
    current.assign(pixels, 0);
    averaged.assign(pixels, 0);
    sum.assign(pixels, 0);
    // Row buffer only for scaled pictures; at scale 1 the colours go straight into rgbaImage.
    rowColors.assign(pictureScale >= 2 ? fmt.width : 0, 0);
    rgbaImage.assign(scaledPixels, kOpaqueBlack);
    // clear() is virtual, so a subclass's clear also runs, and its pictureChanged() bumps the
    // version for the resized picture.
    clear();
}

bool DrawImage::sizedFor(const ImageFormat& format) const {
    std::lock_guard lock(mtx);
    return fmt == format && pictureScale == scaleValue;
}

std::uint16_t DrawImage::valueAt(std::uint32_t x, std::uint32_t y) {
    std::lock_guard lock(mtx);
    if (x >= fmt.width || y >= fmt.height) {
        return 0;
    }
    const std::size_t i = static_cast<std::size_t>(y) * fmt.width + x;
    // Also bounded by the averaged buffer in case the format's pixel count is smaller than width x
    // height.
    return i < averaged.size() ? averaged[i] : 0;
}

void DrawImage::clear() {
    std::lock_guard lock(mtx);
    std::fill(current.begin(), current.end(), 0);
    std::fill(rgbaImage.begin(), rgbaImage.end(), kOpaqueBlack);
    std::fill(sum.begin(), sum.end(), 0);
    std::fill(averaged.begin(), averaged.end(), 0);
    frameCounter = 0;
    pictureChanged();
}

void DrawImage::beginSnapshot(std::uint8_t frames) {
    std::lock_guard lock(mtx);
    std::fill(rgbaImage.begin(), rgbaImage.end(), kOpaqueBlack);
    pictureChanged();
    std::fill(sum.begin(), sum.end(), 0);
    // One zeroed frame per snapshot frame; frames 0 leaves snapFrames empty, so addSnapshotFrame
    // refuses every frame.
    snapFrames.assign(frames, std::vector<std::uint16_t>(fmt.pixels, 0));
    stdImage.assign(fmt.pixels, 0);
    frameCounter = 0;
    snapLength = frames;
}

void DrawImage::endSnapshot() {
    std::lock_guard lock(mtx);
    frameCounter = 0;
    // A collection cut short leaves partial sums: the running average
    // starts again from nothing.
    std::fill(sum.begin(), sum.end(), 0);
    snapFrames.clear();
    snapFrames.shrink_to_fit();
    stdImage.clear();
    stdImage.shrink_to_fit();
}

bool DrawImage::snapshotComplete() const {
    std::lock_guard lock(mtx);
    return !snapFrames.empty() && frameCounter >= snapLength;
}

void DrawImage::draw(const ImageData& plane) {
    std::lock_guard lock(mtx);
    if (current.empty()) {
        return;  // no format: the mode does not deliver this plane
    }
    // Copy, colours and sums (and on the period's last frame the averages)
    // in one pass over the plane: the stage is memory-bound, and every
    // further pass would read the plane's buffers again.
    const bool closing = frameCounter + 1 >= averageFrames;
    drawPasses(plane, closing);
    frameCounter = closing ? 0 : frameCounter + 1;
    pictureChanged();
}

void DrawImage::drawPasses(const ImageData& plane, bool closing) {
    // Held for the whole pass, taken after the renderer's mutex as lockTable requires.
    const LockedTable table = lockTable();
    DrawRun run;
    run.table = table.entries;
    run.sum = sum.data();
    run.validCount = validCounts();
    // A non-null averaged pointer is what selects the closing pass that divides and resets the
    // sums.
    run.averaged = closing ? averaged.data() : nullptr;
    run.frames = static_cast<std::uint32_t>(averageFrames);
    if (pictureScaled()) {
        const std::size_t w = fmt.width;
        for (std::size_t y = 0; y < fmt.height; ++y) {
            drawSpan(run, plane, y * w, (y + 1) * w, rowColors.data());
            if (table.entries != nullptr) {
                expandRow(y);
            }
        }
    } else {
        // Only the unscaled picture is allowed streaming stores; the AVX2 pass uses them when the
        // destination is 16-byte aligned.
        run.streamPicture = true;
        drawSpan(run, plane, 0, current.size(), rgbaImage.data());
    }
}

void DrawImage::drawSpan(DrawRun run, const ImageData& plane, std::size_t begin, std::size_t end,
                         std::uint32_t* colors) {
    std::uint32_t* const sums = run.sum;
    std::uint16_t* const counts = run.validCount;
    std::uint16_t* const averages = run.averaged;
    const std::size_t delivered = plane.data.size();
    // Example: a plane of 1000 samples over span [0, 3000) runs [0, 1000) from the plane, then
    // [1000, 2024) and [2024, 3000) from kZeros.
    for (std::size_t at = begin; at < end; at += run.count) {
        if (at < delivered) {
            run.samples = plane.data.data() + at;
            run.count = std::min(end, delivered) - at;
        } else {
            run.samples = kZeros;
            run.count = std::min(end - at, kZeroRun);
        }
        run.current = current.data() + at;
        // Colours are placed relative to begin because colors may be the single row buffer
        // rowColors rather than the whole picture.
        run.rgba = colors + (at - begin);
        run.sum = sums + at;
        run.validCount = counts != nullptr ? counts + at : nullptr;
        run.averaged = averages != nullptr ? averages + at : nullptr;
        drawRun(run);
    }
}

bool DrawImage::addSnapshotFrame(const ImageData& plane) {
    std::lock_guard lock(mtx);
    // Past the last frame, or with snapFrames shorter than snapLength (never begun or ended), the
    // frame is refused.
    if (frameCounter >= snapLength || static_cast<std::size_t>(frameCounter) >= snapFrames.size()) {
        return false;  // complete, or no snapshot begun
    }
    // The first frame also becomes the current and averaged samples, so valueAt reads this frame
    // while the snapshot collects.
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
        // Only the finished mean is coloured; earlier frames leave the picture black from
        // beginSnapshot.
        colorizeCurrent();
    }
    ++frameCounter;
    return last;
}

void DrawImage::setAverageFrames(std::uint16_t rate) {
    std::lock_guard lock(mtx);
    frameCounter = 0;
    // Rate in hundredths of a frame per second: 3000 (30 fps) gives 15 frames; anything below 200
    // gives 1.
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

void DrawImage::accumulateSnapshot(const std::uint16_t* samples, bool last) {
    const std::size_t pixels = current.size();
    for (std::size_t i = 0; i < pixels; ++i) {
        // Up to 255 frames of 65535 fit in the 32-bit sums.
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
    // Rounded half up: total 10 over 4 gives (25 + 5) / 10 = 3; total 9 over 4 gives (22 + 5) / 10
    // = 2.
    const auto mean = static_cast<std::uint16_t>((total * 10 / count + 5) / 10);
    averaged[i] = mean;
    current[i] = mean;
    const float exact = static_cast<float>(total) / static_cast<float>(count);
    float variance = 0.0f;
    for (const auto& frame : snapFrames) {
        const std::uint16_t v = frame[i];
        if (!validDepthOnly || (v != 0 && v != 0xFFFF)) {
            const float diff = static_cast<float>(v) - exact;
            // Each included sample's squared distance is divided by count, the number of samples
            // in total, giving the population variance.
            variance += diff * diff / static_cast<float>(count);
        }
    }
    stdImage[i] = deviationTenths(std::sqrt(variance));
}

bool DrawImage::pictureScaled() const {
    // Requiring width x height to equal the sample count keeps the row loops within current and
    // rgbaImage.
    return pictureScale >= 2 && std::size_t{fmt.width} * fmt.height == current.size();
}

void DrawImage::colorizeCurrent() {
    if (current.empty()) {
        return;
    }
    {
        const LockedTable table = lockTable();
        if (table.entries == nullptr) {
            return;
        }
        if (pictureScaled()) {
            const std::size_t w = fmt.width;
            for (std::size_t y = 0; y < fmt.height; ++y) {
                lookupSamples(table.entries, current.data() + y * w, w, rowColors.data());
                expandRow(y);
            }
        } else {
            lookupSamples(table.entries, current.data(), std::min(current.size(), rgbaImage.size()),
                          rgbaImage.data());
        }
    }
    pictureChanged();
}

void DrawImage::pictureChanged() {
    ++pictureVer;
    // The copy is made only once a reader has called takePicture.
    if (handoffWanted) {
        handoff = rgbaImage;
        handoffVersion = pictureVer;
    }
}

bool DrawImage::takePicture(std::vector<std::uint32_t>& out, std::uint64_t& version) {
    std::lock_guard lock(mtx);
    handoffWanted = true;
    if (version == pictureVer) {
        return false;
    }
    if (handoffVersion == pictureVer) {
        // The swap hands the reader's old buffer to the handoff, so the next pictureChanged()
        // copies into memory already allocated.
        out.swap(handoff);
    } else {
        out = rgbaImage;  // not handed off yet: the first take after a while
    }
    version = pictureVer;
    return true;
}

void DrawImage::expandRow(std::size_t y) {
    // Nearest-neighbour scaling by a whole factor: picture pixel (X, Y)
    // shows sample (X / s, Y / s).
    const std::size_t s = pictureScale;
    const std::size_t outWidth = rowColors.size() * s;
    // Sample row y fills picture rows y x s to y x s + s - 1; at s = 2, row 3 fills rows 6 and 7.
    std::uint32_t* const first = rgbaImage.data() + y * s * outWidth;
    std::uint32_t* out = first;
    for (const std::uint32_t c : rowColors) {
        std::fill_n(out, s, c);
        out += s;
    }
    // The first scaled row is built once and copied to the other s - 1 rows.
    for (std::size_t k = 1; k < s; ++k) {
        std::memcpy(first + k * outWidth, first, outWidth * sizeof(std::uint32_t));
    }
}

void DrawImage::copyPlane(const ImageData& plane, std::vector<std::uint16_t>& dst) {
    const std::size_t n = std::min(plane.data.size(), dst.size());
    std::copy_n(plane.data.begin(), n, dst.begin());
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), 0);
}

}  // namespace qor
