/*
 * Converts depth samples to 3D points using ray factors computed once per lens record for every
 * sensor pixel. The plane in use takes its factors from those tables, one per column and one per
 * row. setLensPrm and setFormat both end in judgeRoi, so the plane tables always follow whichever
 * of them was called last. Each conversion multiplies each depth sample by its factors, then for
 * world coordinates rotates and shifts the point. convert refuses to run when the plane tables do
 * not match the format.
 */
#include "lens/pcd_conv.h"

#include "lens/fixed_point.h"
#include "lens/pcd_rows.h"
#include "pipeline/log.h"

#include <cmath>

namespace qor {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr std::size_t kCx = 2;  // indices of the optical centre in LensInfo::dist
constexpr std::size_t kCy = 3;
}  // namespace

void PcdConv::setLensPrm(const LensInfo& lens) {
    // The focal length comes from the 32-bit unsigned format, and the centre from the 64-bit
    // signed one.
    focal = convFixed32Float(lens.focal_len);
    cx = convFixed64Float(lens.dist[kCx]);
    cy = convFixed64Float(lens.dist[kCy]);
    sensW = lens.sens_w;
    sensH = lens.sens_h;
    cropX = lens.crop_x;
    cropY = lens.crop_y;
    thinW = lens.thin_w;
    thinH = lens.thin_h;
    // The cast to size_t keeps the product of two 16-bit sizes from overflowing int.
    const std::size_t n = static_cast<std::size_t>(sensW) * sensH;
    coefX.resize(n);
    coefY.resize(n);
    std::size_t idx = 0;
    for (int i = 0; i < sensH; ++i) {
        // Rows above the centre give positive y. Example: with cy 240 and focal 500, row 0 gives
        // 0.48.
        const float fy = (cy - static_cast<float>(i)) / focal;
        for (int j = 0; j < sensW; ++j, ++idx) {
            // Example: with cx 320 and focal 500, column 0 gives -0.64 and column 640 gives 0.64.
            coefX[idx] = (static_cast<float>(j) - cx) / focal;
            coefY[idx] = fy;
        }
    }
    judgeRoi();
}

void PcdConv::setFormat(const ImageFormat& fmt) {
    if (fmt.width == format.width && fmt.height == format.height) {
        return;
    }
    format = fmt;
    judgeRoi();
}

void PcdConv::judgeRoi() {
    // A plane smaller or larger than the sensor switches to the crop offset and the thinning
    // steps. A plane of the sensor's size uses each pixel directly.
    roi = !(format.width == sensW && format.height == sensH);
    // Plane sample (j, i) lies on sensor pixel (x + stepX j, y + stepY i);
    // its x ray factor depends on the column alone and its y factor on the
    // row alone, so one factor per plane column and one per plane row serve
    // the whole plane (the same floats as the sensor tables hold).
    colRay.clear();
    rowRay.clear();
    if (!fitsSensor()) {
        return;
    }
    const std::size_t x = roi ? cropX : 0;
    const std::size_t y = roi ? cropY : 0;
    const std::size_t stepX = roi ? thinW : 1;
    const std::size_t stepY = roi ? thinH : 1;
    colRay.resize(format.width);
    rowRay.resize(format.height);
    for (std::size_t j = 0; j < format.width; ++j) {
        // Example: crop_x 16 and thin_w 2 make plane column 3 take sensor column 22.
        colRay[j] = coefX[x + stepX * j];
    }
    for (std::size_t i = 0; i < format.height; ++i) {
        // Column 0 of the sensor row is enough here, because coefY is the same across a whole row.
        rowRay[i] = coefY[sensW * (y + stepY * i)];
    }
}

void PcdConv::setPosOrgRotation(const PosOrgRotation& pos) {
    origin = pos.origin;
    const double ax = static_cast<double>(pos.rotation.x) * kDegToRad;
    const double ay = static_cast<double>(pos.rotation.y) * kDegToRad;
    const double az = static_cast<double>(pos.rotation.z) * kDegToRad;
    // The rotation angles arrive in degrees and are stored as sines and cosines in radians.
    sinX = std::sin(ax);
    cosX = std::cos(ax);
    sinY = std::sin(ay);
    cosY = std::cos(ay);
    sinZ = std::sin(az);
    cosZ = std::cos(az);
}

bool PcdConv::fitsSensor() const {
    // A nonzero pixel count equal to width x height also rules out a zero width or height, so the
    // width - 1 below cannot wrap.
    if (format.pixels == 0 || format.pixels != static_cast<std::uint32_t>(format.width) * format.height) {
        return false;
    }
    // Plane sample (j, i) lies on sensor pixel (x + stepX j, y + stepY i).
    const std::uint64_t x = roi ? cropX : 0;
    const std::uint64_t y = roi ? cropY : 0;
    const std::uint64_t stepX = roi ? thinW : 1;
    const std::uint64_t stepY = roi ? thinH : 1;
    // The arithmetic is 64-bit so that large steps cannot overflow. Example: crop 16, thin 2 and
    // width 312 reach sensor column 16 + 2 x 311 = 638, which is below 640 and fits.
    return stepX > 0 && stepY > 0 && x + stepX * (format.width - 1u) < sensW &&
           y + stepY * (format.height - 1u) < sensH;
}

Result PcdConv::exeCamCord(const ImageData& depth, PcdData& out) {
    // Both buffers must hold exactly the format's pixel count, because convert indexes them by
    // width and height alone.
    if (depth.data.size() != out.data.size() || depth.data.size() != format.pixels) {
        SORREL_LOG("Data buffer is not enough\n");
        return InvalidArgument;
    }
    if (format.pixels == 0) {
        return Success;
    }
    out.info = depth.info;
    out.attr_kind = kAttrNone;
    return convert<false>(depth.data.data(), out.data.data(), "exeCamCord");
}

Result PcdConv::exeWldCord(const ImageData& depth, PcdData& out) {
    if (depth.data.size() != out.data.size() || depth.data.size() != format.pixels) {
        SORREL_LOG("Data buffer is not enough\n");
        return InvalidArgument;
    }
    if (format.pixels == 0) {
        return Success;
    }
    out.info = depth.info;
    out.attr_kind = kAttrNone;
    return convert<true>(depth.data.data(), out.data.data(), "exeWldCord");
}

Result PcdConv::exeCamCord(const unsigned short* depth, Point3d* out) {
    // Only null pointers are checked here, so the buffer lengths are left to the caller.
    if (depth == nullptr || out == nullptr) {
        return InvalidArgument;
    }
    if (format.pixels == 0) {
        return Success;
    }
    return convert<false>(depth, out, "exeCamCord");
}

Result PcdConv::exeWldCord(const unsigned short* depth, Point3d* out) {
    if (depth == nullptr || out == nullptr) {
        return InvalidArgument;
    }
    if (format.pixels == 0) {
        return Success;
    }
    return convert<true>(depth, out, "exeWldCord");
}

template <bool World>
Result PcdConv::convert(const unsigned short* depth, Point3d* out, const char* caller) {
    // A plane that does not lie within the sensor (a crop outside it, or a
    // lens record changed under a format of the old sensor) has no rays.
    if (colRay.size() != format.width || rowRay.size() != format.height) {
        logError(caller, __LINE__, "Image does not fit the sensor : size={%u,%u} sens={%u,%u} crop={%u,%u}\n",
                 format.width, format.height, sensW, sensH, cropX, cropY);
        return InvalidArgument;
    }
    const std::size_t width = format.width;
    // The placement is rebuilt on each call from the stored sines, cosines and origin, which may
    // have changed between frames.
    const pcd::WorldPlacement w{sinX,
                                cosX,
                                sinY,
                                cosY,
                                sinZ,
                                cosZ,
                                static_cast<float>(origin.x),
                                static_cast<float>(origin.y),
                                static_cast<float>(origin.z)};
    for (std::size_t i = 0; i < format.height; ++i) {
        // Both buffers are row-major with a stride equal to the plane width.
        const unsigned short* d = depth + i * width;
        Point3d* p = out + i * width;
        if constexpr (World) {
            pcd::worldRow(w, d, colRay.data(), rowRay[i], p, width);
        } else {
            pcd::cameraRow(d, colRay.data(), rowRay[i], p, width);
        }
    }
    return Success;
}

}  // namespace qor
