#include "lens/dist_crct.h"

#include "lens/fixed_point.h"
#include "lens/pinhole_maps.h"
#include "pipeline/log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor {

namespace {
constexpr float kCanvasScale = 1.28125f;  // enlarged canvas per sensor size
constexpr float kPixelPitchMm = 0.0056f;  // sensor pixel pitch, 5.6 um
constexpr std::uint16_t kInvalidDepth = 0xFFFF;
// Map value of positions without a source sample: outside every canvas, so
// the remap writes its border value 0.
constexpr float kNoSource = -1.0f;

// Indices of the distortion parameters in LensInfo::dist.
enum DistIndex { Fx = 0, Fy = 1, Cx = 2, Cy = 3, K1 = 4, K2 = 5, P1 = 6, P2 = 7, K3 = 8 };

cv::Mat viewPlane(const std::uint16_t* data, int width, int height) {
    return cv::Mat(height, width, CV_16UC1, const_cast<std::uint16_t*>(data));
}
}  // namespace

DistCrct::DistCrct() : heights(kLensHeights) {}

Result DistCrct::setLensPrm(const LensInfo& info, const CamFov& fov) {
    lens = info;
    useTable = fov.horz == 9000 && fov.vert == 6800;
    try {
        const Result r = createPrm();
        if (r != Success) {
            return r;
        }
        judgeRoi();
    } catch (const std::exception& e) {
        // Only allocation can fail here (a sensor size no memory holds).
        SORREL_LOG("Failed to build maps : %s\n", e.what());
        mapX.release();
        mapY.release();
        mapFixed.release();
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
        SORREL_LOG("Failed to build canvases : %s\n", e.what());
        format = ImageFormat{};
        return Failed;
    }
    return Success;
}

void DistCrct::computeOffsets() {
    offX = (mapW - lens.sens_w) / 2;
    offY = (mapH - lens.sens_h) / 2;
}

Result DistCrct::createPrm() {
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
    // Nearest-neighbour remap rounds every float position to the nearest
    // integer; rounding once here gives the same samples at lower cost.
    cv::Mat unused;
    cv::convertMaps(mapX, mapY, mapFixed, unused, CV_16SC2, true);
    return Success;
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
        return;
    }
    roi = !(format.width == lens.sens_w && format.height == lens.sens_h);
    if (roi) {
        sensorIn = cv::Mat::zeros(lens.sens_h, lens.sens_w, CV_16UC1);
        sensorOut = cv::Mat::zeros(lens.sens_h, lens.sens_w, CV_16UC1);
    } else {
        sensorIn.release();
        sensorOut.release();
    }
    fillInvalid = cv::Mat(mapH, mapW, CV_16UC1, cv::Scalar(kInvalidDepth));
    fillZero = cv::Mat::zeros(mapH, mapW, CV_16UC1);
    canvas.create(mapH, mapW, CV_16UC1);
    canvasOut.create(mapH, mapW, CV_16UC1);
}

bool DistCrct::fitsSensor() const {
    if (mapFixed.empty() || format.pixels != static_cast<std::uint32_t>(format.width) * format.height) {
        return false;
    }
    if (!roi) {
        return true;
    }
    return sensorIn.rows == lens.sens_h && sensorIn.cols == lens.sens_w &&
           static_cast<std::uint32_t>(lens.crop_x) + format.width <= lens.sens_w &&
           static_cast<std::uint32_t>(lens.crop_y) + format.height <= lens.sens_h;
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
    // the maps.
    if (!fitsSensor()) {
        SORREL_LOG("Image does not fit the sensor : size={%u,%u} sens={%u,%u} crop={%u,%u}\n", format.width,
                   format.height, lens.sens_w, lens.sens_h, lens.crop_x, lens.crop_y);
        return InvalidArgument;
    }
    const cv::Mat src = viewPlane(in, format.width, format.height);
    cv::Mat dst = viewPlane(out, format.width, format.height);
    if (roi) {
        executeRoi(src, isDepth, dst);
    } else {
        executeNormal(src, isDepth, dst);
    }
    return Success;
}

void DistCrct::remapTable(const cv::Mat& in, bool isDepth, cv::Mat& out) {
    (isDepth ? fillInvalid : fillZero).copyTo(canvas);
    in.copyTo(canvas(cv::Rect(offX, offY, in.cols, in.rows)));
    cv::remap(canvas, canvasOut, mapFixed, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::resize(canvasOut, out, out.size(), 0.0, 0.0, cv::INTER_NEAREST);
}

void DistCrct::executeNormal(const cv::Mat& in, bool isDepth, cv::Mat& out) {
    if (useTable) {
        remapTable(in, isDepth, out);
    } else {
        cv::remap(in, out, mapFixed, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
}

void DistCrct::executeRoi(const cv::Mat& in, bool isDepth, cv::Mat& out) {
    sensorIn.setTo(cv::Scalar(isDepth ? kInvalidDepth : 0));
    const cv::Rect area(lens.crop_x, lens.crop_y, in.cols, in.rows);
    in.copyTo(sensorIn(area));
    if (useTable) {
        remapTable(sensorIn, isDepth, sensorOut);
    } else {
        cv::remap(sensorIn, sensorOut, mapFixed, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                  cv::Scalar(0));
    }
    sensorOut(area).copyTo(out);
}

}  // namespace qor
