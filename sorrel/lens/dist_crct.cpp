#include "lens/dist_crct.h"

#include "lens/fixed_point.h"
#include "lens/pinhole_maps.h"
#include "pipeline/log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace qor {

namespace {
constexpr float kCanvasScale = 1.28125f;  // enlarged canvas per sensor size
constexpr float kPixelPitchMm = 0.0056f;  // sensor pixel pitch, 5.6 um
constexpr std::uint16_t kInvalidDepth = 0xFFFF;
// Map value of positions without a source sample: outside every canvas, so
// the remap writes its border value 0.
constexpr float kNoSource = -1.0f;
// Index-table codes of output samples without a plane sample.
constexpr std::int32_t kFillCode = RemapRuns::kFillCode;  // canvas without sensor sample: 0xFFFF (depth) or 0 (IR)
constexpr std::int32_t kZeroCode = RemapRuns::kZeroCode;  // beyond the canvas: 0

// Indices of the distortion parameters in LensInfo::dist.
enum DistIndex { Fx = 0, Fy = 1, Cx = 2, Cy = 3, K1 = 4, K2 = 5, P1 = 6, P2 = 7, K3 = 8 };

}  // namespace

DistCrct::DistCrct() : heights(kLensHeights) {}

Result DistCrct::setLensPrm(const LensInfo& info, const CamFov& fov) {
    lens = info;
    useTable = fov.horz == 9000 && fov.vert == 6800;
    try {
        createPrm();
        judgeRoi();
    } catch (const std::exception& e) {
        // Only allocation can fail here (a sensor size no memory holds).
        SORREL_LOG("Failed to build maps : %s\n", e.what());
        mapX.release();
        mapY.release();
        runs.clear();
        mapW = mapH = 0;
        lens.sens_w = lens.sens_h = 0;  // no plane fits any more: execute refuses
        return Failed;
    }
    return Success;
}

Result DistCrct::setFormat(const ImageFormat& fmt) {
    if (fmt.width == format.width && fmt.height == format.height) {
        return Success;
    }
    format = fmt;
    computeOffsets();
    try {
        judgeRoi();
    } catch (const std::exception& e) {
        SORREL_LOG("Failed to build the index table : %s\n", e.what());
        format = ImageFormat{};
        return Failed;
    }
    return Success;
}

void DistCrct::computeOffsets() {
    offX = (mapW - lens.sens_w) / 2;
    offY = (mapH - lens.sens_h) / 2;
}

void DistCrct::createPrm() {
    const float fx = convFixed64Float(lens.dist[Fx]);
    const float fy = convFixed64Float(lens.dist[Fy]);
    const float cx = convFixed64Float(lens.dist[Cx]);
    const float cy = convFixed64Float(lens.dist[Cy]);
    if (useTable) {
        mapW = static_cast<int>(static_cast<float>(lens.sens_w) * kCanvasScale);
        mapH = static_cast<int>(static_cast<float>(lens.sens_h) * kCanvasScale);
        createTableMaps(cx, cy);
    } else {
        mapW = mapH = 0;
        const PinholeLens model{fx, fy, cx, cy, convFixed64Float(lens.dist[K1]), convFixed64Float(lens.dist[K2]),
                                convFixed64Float(lens.dist[P1]), convFixed64Float(lens.dist[P2]),
                                convFixed64Float(lens.dist[K3])};
        buildPinholeMaps(model, lens.sens_w, lens.sens_h, mapX, mapY);
    }
    // The offsets depend on the canvas alone: keep them right also when the
    // model changes while the format stays.
    computeOffsets();
}

float DistCrct::realHeight(float ideal) const {
    // The first row k >= 1 whose successor reaches F; rows 1..99 ascend
    // strictly in `ideal`, so a binary search finds the same row as a scan.
    const auto first = heights.begin() + 2;
    const auto last = heights.begin() + (kHeightRows - 1);
    const auto next = std::partition_point(first, last, [ideal](const HeightRow& row) { return row.ideal < ideal; });
    const std::size_t k = static_cast<std::size_t>(next - heights.begin()) - 1;
    const HeightRow& lo = heights[k];
    const HeightRow& hi = heights[k + 1];
    const float slope = (hi.real - lo.real) / (hi.ideal - lo.ideal);
    return slope * ideal + (lo.real - slope * lo.ideal);
}

void DistCrct::createTableMaps(float cx, float cy) {
    const float cX = static_cast<float>(mapW - lens.sens_w) * 0.5f + cx;
    const float cY = static_cast<float>(mapH - lens.sens_h) * 0.5f + cy;
    const float limit = maxIdeal();
    mapX = cv::Mat::zeros(mapH, mapW, CV_32FC1);
    mapY = cv::Mat::zeros(mapH, mapW, CV_32FC1);
    for (int i = 0; i < mapH; ++i) {
        auto* rowX = mapX.ptr<float>(i);
        auto* rowY = mapY.ptr<float>(i);
        const float fi = static_cast<float>(i);
        const float dy = fi - cY;
        for (int j = 0; j < mapW; ++j) {
            const float fj = static_cast<float>(j);
            const float dx = fj - cX;
            const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            const float f = static_cast<float>(r) * kPixelPitchMm;
            if (f > limit) {
                // Beyond the table the lens has no known real height.
                rowX[j] = kNoSource;
                rowY[j] = kNoSource;
                continue;
            }
            // At the optical centre itself the ratio A / F has no value; the
            // centre maps onto itself.
            const float s = f > 0.0f ? realHeight(f) / f - 1.0f : 0.0f;
            rowX[j] = dx * s + fj;
            rowY[j] = dy * s + fi;
        }
    }
}

void DistCrct::judgeRoi() {
    if (format.pixels == 0) {
        runs.clear();
        return;
    }
    roi = !(format.width == lens.sens_w && format.height == lens.sens_h);
    buildLut();
}

bool DistCrct::fitsSensor() const {
    if (mapX.empty() || format.pixels != static_cast<std::uint32_t>(format.width) * format.height) {
        return false;
    }
    const SensorPlacement p = placement();
    if (p.stepX <= 0 || p.stepY <= 0) {
        return false;
    }
    // The last sample of a row or column is read from the sensor pixel
    // start + step x (count - 1).
    const std::int64_t lastX = p.x + std::int64_t{p.stepX} * (format.width - 1);
    const std::int64_t lastY = p.y + std::int64_t{p.stepY} * (format.height - 1);
    return lastX < lens.sens_w && lastY < lens.sens_h;
}

DistCrct::SensorPlacement DistCrct::placement() const {
    if (!roi) {
        return SensorPlacement{0, 0, 1, 1};
    }
    return SensorPlacement{lens.crop_x, lens.crop_y, lens.thin_w, lens.thin_h};
}

void DistCrct::buildLut() {
    runs.clear();
    if (!fitsSensor()) {
        return;
    }
    const int w = format.width;
    const int h = format.height;
    const SensorPlacement p = placement();
    // The sensor as the indices of the plane samples read from it. A
    // cropped or thinned plane covers the sensor from its crop start, each
    // sample standing for the step x step block it was read from; a sensor
    // pixel holds the index of its nearest sample, the rest of the sensor a
    // fill code.
    cv::Mat sensor;
    if (!roi) {
        sensor = cv::Mat(h, w, CV_32SC1);
        std::int32_t n = 0;
        for (auto it = sensor.begin<std::int32_t>(); it != sensor.end<std::int32_t>(); ++it) {
            *it = n++;
        }
    } else {
        sensor = cv::Mat(lens.sens_h, lens.sens_w, CV_32SC1, cv::Scalar(kFillCode));
        const int endX = std::min<int>(p.x + p.stepX * w, lens.sens_w);
        const int endY = std::min<int>(p.y + p.stepY * h, lens.sens_h);
        for (int sy = p.y; sy < endY; ++sy) {
            const int v = std::min((sy - p.y + p.stepY / 2) / p.stepY, h - 1);
            auto* row = sensor.ptr<std::int32_t>(sy);
            for (int sx = p.x; sx < endX; ++sx) {
                const int u = std::min((sx - p.x + p.stepX / 2) / p.stepX, w - 1);
                row[sx] = v * w + u;
            }
        }
    }
    cv::Mat corrected;
    if (useTable) {
        // The sensor area inside the enlarged canvas, corrected, shrunk back
        // to the sensor size.
        cv::Mat canvas(mapH, mapW, CV_32SC1, cv::Scalar(kFillCode));
        sensor.copyTo(canvas(cv::Rect(offX, offY, sensor.cols, sensor.rows)));
        cv::Mat remapped;
        cv::remap(canvas, remapped, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(kZeroCode));
        cv::resize(remapped, corrected, sensor.size(), 0.0, 0.0, cv::INTER_NEAREST);
    } else {
        cv::remap(sensor, corrected, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(kZeroCode));
    }
    // Output sample (u, v) is what the corrected sensor holds at the pixel
    // it was read from.
    std::vector<std::int32_t> lut(format.pixels);
    for (int v = 0; v < h; ++v) {
        const auto* row = corrected.ptr<std::int32_t>(p.y + p.stepY * v);
        std::int32_t* dst = lut.data() + static_cast<std::ptrdiff_t>(v) * w;
        for (int u = 0; u < w; ++u) {
            dst[u] = row[p.x + p.stepX * u];
        }
    }
    runs.build(lut);
}

Result DistCrct::execute(const ImageData& in, bool isDepth, ImageData& out) {
    if (in.data.size() != format.pixels || out.data.size() != format.pixels) {
        SORREL_LOG("Data is empty\n");
        return InvalidArgument;
    }
    if (format.pixels == 0) {
        return Success;
    }
    const Result r = correct(in.data.data(), isDepth, out.data.data());
    if (r == Success) {
        out.info.conv_stat |= kConvStatDistCorrected;
    }
    return r;
}

Result DistCrct::execute(const unsigned short* in, bool isDepth, unsigned short* out) {
    if (in == nullptr || out == nullptr) {
        SORREL_LOG("Data is empty\n");
        return InvalidArgument;
    }
    if (format.pixels == 0) {
        return Success;
    }
    return correct(in, isDepth, out);
}

Result DistCrct::correct(const std::uint16_t* in, bool isDepth, std::uint16_t* out) {
    // A plane that does not lie within the sensor (a crop outside it, or a
    // lens record changed under a format of the old sensor) has no place in
    // the maps: no table was built for it.
    if (runs.samples() != format.pixels) {
        SORREL_LOG("Image does not fit the sensor : size={%u,%u} sens={%u,%u} crop={%u,%u}\n", format.width,
                   format.height, lens.sens_w, lens.sens_h, lens.crop_x, lens.crop_y);
        return InvalidArgument;
    }
    const std::uint16_t* src = in;
    if (in < out + format.pixels && out < in + format.pixels) {
        scratch.assign(in, in + format.pixels);
        src = scratch.data();
    }
    gather(src, isDepth, out);
    return Success;
}

void DistCrct::gather(const std::uint16_t* in, bool isDepth, std::uint16_t* out) {
    runs.apply(in, isDepth ? kInvalidDepth : 0, out);
}

}  // namespace qor
