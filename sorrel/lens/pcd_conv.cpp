#include "lens/pcd_conv.h"

#include "lens/fixed_point.h"
#include "pipeline/log.h"

#include <cmath>

namespace qor {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr std::size_t kCx = 2;  // indices of the optical centre in LensInfo::dist
constexpr std::size_t kCy = 3;

inline bool validDepth(std::uint16_t d) { return d != 0 && d != 0xFFFF; }
}  // namespace

void PcdConv::setLensPrm(const LensInfo& lens) {
    focal = convFixed32Float(lens.focal_len);
    cx = convFixed64Float(lens.dist[kCx]);
    cy = convFixed64Float(lens.dist[kCy]);
    sensW = lens.sens_w;
    sensH = lens.sens_h;
    cropX = lens.crop_x;
    cropY = lens.crop_y;
    const std::size_t n = static_cast<std::size_t>(sensW) * sensH;
    coefX.resize(n);
    coefY.resize(n);
    std::size_t idx = 0;
    for (int i = 0; i < sensH; ++i) {
        const float fy = (cy - static_cast<float>(i)) / focal;
        for (int j = 0; j < sensW; ++j, ++idx) {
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

void PcdConv::judgeRoi() { roi = !(format.width == sensW && format.height == sensH); }

void PcdConv::setPosOrgRotation(const PosOrgRotation& pos) {
    origin = pos.origin;
    const double ax = static_cast<double>(pos.rotation.x) * kDegToRad;
    const double ay = static_cast<double>(pos.rotation.y) * kDegToRad;
    const double az = static_cast<double>(pos.rotation.z) * kDegToRad;
    sinX = std::sin(ax);
    cosX = std::cos(ax);
    sinY = std::sin(ay);
    cosY = std::cos(ay);
    sinZ = std::sin(az);
    cosZ = std::cos(az);
}

bool PcdConv::fitsSensor() const {
    if (format.pixels != static_cast<std::uint32_t>(format.width) * format.height) {
        return false;
    }
    return static_cast<std::uint32_t>(roi ? cropX : 0) + format.width <= sensW &&
           static_cast<std::uint32_t>(roi ? cropY : 0) + format.height <= sensH;
}

Result PcdConv::exeCamCord(const ImageData& depth, PcdData& out) {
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
    // lens record changed under a format of the old sensor) would index past
    // the ray tables.
    if (!fitsSensor()) {
        logError(caller, __LINE__, "Image does not fit the sensor : size={%u,%u} sens={%u,%u} crop={%u,%u}\n",
                 format.width, format.height, sensW, sensH, cropX, cropY);
        return InvalidArgument;
    }
    const std::size_t width = format.width;
    const std::size_t height = format.height;
    const std::size_t firstRow = roi ? cropY : 0;
    const std::size_t firstCol = roi ? cropX : 0;
    const float ox = origin.x;
    const float oy = origin.y;
    const float oz = origin.z;
    for (std::size_t i = 0; i < height; ++i) {
        const std::size_t m0 = firstCol + sensW * (i + firstRow);
        const float* rx = coefX.data() + m0;
        const float* ry = coefY.data() + m0;
        const unsigned short* d = depth + i * width;
        Point3d* p = out + i * width;
        for (std::size_t j = 0; j < width; ++j) {
            const std::uint16_t raw = d[j];
            if (!validDepth(raw)) {
                p[j].attr = kInvalidPoint;
                continue;
            }
            const float z0 = static_cast<float>(raw);
            const float x0 = z0 * rx[j];
            const float y0 = z0 * ry[j];
            p[j].attr = 0;
            if constexpr (World) {
                const float y1 = static_cast<float>(y0 * cosX - z0 * sinX);
                const float z1 = static_cast<float>(y0 * sinX + z0 * cosX);
                const float x1 = static_cast<float>(x0 * cosY + z1 * sinY);
                const float z2 = static_cast<float>(z1 * cosY - x0 * sinY);
                const float x2 = static_cast<float>(x1 * cosZ - y1 * sinZ);
                const float y2 = static_cast<float>(x1 * sinZ + y1 * cosZ);
                p[j].x = ox + x2;
                p[j].y = oy + y2;
                p[j].z = oz + z2;
            } else {
                p[j].x = x0;
                p[j].y = y0;
                p[j].z = z0;
            }
        }
    }
    return Success;
}

}  // namespace qor
