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

struct WorldPlacement {
    double sinX, cosX, sinY, cosY, sinZ, cosZ;
    float ox, oy, oz;  // origin, mm
};

// World coordinates of every sample of one row, valid or not: a loop without
// branches over separate arrays, which the compiler turns into vector code.
// Each step is formed in double and rounded to float.
__attribute__((always_inline)) inline void worldRowKernel(const WorldPlacement& w, const unsigned short* d,
                                                          const float* rx, const float* ry, float* __restrict wx,
                                                          float* __restrict wy, float* __restrict wz,
                                                          std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        const float z0 = static_cast<float>(d[j]);
        const double x0 = z0 * rx[j];
        const double y0 = z0 * ry[j];
        const double z0d = z0;
        const double y1 = static_cast<float>(y0 * w.cosX - z0d * w.sinX);
        const double z1 = static_cast<float>(y0 * w.sinX + z0d * w.cosX);
        const double x1 = static_cast<float>(x0 * w.cosY + z1 * w.sinY);
        const float z2 = static_cast<float>(z1 * w.cosY - x0 * w.sinY);
        const float x2 = static_cast<float>(x1 * w.cosZ - y1 * w.sinZ);
        const float y2 = static_cast<float>(x1 * w.sinZ + y1 * w.cosZ);
        wx[j] = w.ox + x2;
        wy[j] = w.oy + y2;
        wz[j] = w.oz + z2;
    }
}

void worldRowBase(const WorldPlacement& w, const unsigned short* d, const float* rx, const float* ry, float* wx,
                  float* wy, float* wz, std::size_t width) {
    worldRowKernel(w, d, rx, ry, wx, wy, wz, width);
}

// Four doubles a step; AVX2 without fused multiply-add keeps every rounding.
__attribute__((target("avx2"))) void worldRowAvx2(const WorldPlacement& w, const unsigned short* d,
                                                  const float* rx, const float* ry, float* wx, float* wy, float* wz,
                                                  std::size_t width) {
    worldRowKernel(w, d, rx, ry, wx, wy, wz, width);
}
}  // namespace

void PcdConv::setLensPrm(const LensInfo& lens) {
    focal = convFixed32Float(lens.focal_len);
    cx = convFixed64Float(lens.dist[kCx]);
    cy = convFixed64Float(lens.dist[kCy]);
    sensW = lens.sens_w;
    sensH = lens.sens_h;
    cropX = lens.crop_x;
    cropY = lens.crop_y;
    thinW = lens.thin_w;
    thinH = lens.thin_h;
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

void PcdConv::judgeRoi() {
    roi = !(format.width == sensW && format.height == sensH);
    // A thinned-out plane reads every thin-th sensor pixel: its rays are
    // gathered once here, so a frame still costs one lookup per point.
    planeX.clear();
    planeY.clear();
    if (!roi || (thinW <= 1 && thinH <= 1) || !fitsSensor()) {
        return;
    }
    planeX.resize(format.pixels);
    planeY.resize(format.pixels);
    std::size_t n = 0;
    for (std::size_t i = 0; i < format.height; ++i) {
        const std::size_t m0 = cropX + sensW * (cropY + thinH * i);
        for (std::size_t j = 0; j < format.width; ++j, ++n) {
            planeX[n] = coefX[m0 + thinW * j];
            planeY[n] = coefY[m0 + thinW * j];
        }
    }
}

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
    if (format.pixels == 0 || format.pixels != static_cast<std::uint32_t>(format.width) * format.height) {
        return false;
    }
    // Plane sample (j, i) lies on sensor pixel (x + stepX j, y + stepY i).
    const std::uint64_t x = roi ? cropX : 0;
    const std::uint64_t y = roi ? cropY : 0;
    const std::uint64_t stepX = roi ? thinW : 1;
    const std::uint64_t stepY = roi ? thinH : 1;
    return stepX > 0 && stepY > 0 && x + stepX * (format.width - 1u) < sensW &&
           y + stepY * (format.height - 1u) < sensH;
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
    const bool thinned = !planeX.empty();
    if constexpr (World) {
        rowX.resize(width);
        rowY.resize(width);
        rowZ.resize(width);
    }
    for (std::size_t i = 0; i < height; ++i) {
        const std::size_t m0 = firstCol + sensW * (i + firstRow);
        const float* rx = thinned ? planeX.data() + i * width : coefX.data() + m0;
        const float* ry = thinned ? planeY.data() + i * width : coefY.data() + m0;
        const unsigned short* d = depth + i * width;
        Point3d* p = out + i * width;
        if constexpr (World) {
            worldRow(d, rx, ry, width);
            for (std::size_t j = 0; j < width; ++j) {
                const bool valid = validDepth(d[j]);
                const Point3d old = p[j];
                p[j] = Point3d{valid ? 0u : kInvalidPoint, valid ? rowX[j] : old.x, valid ? rowY[j] : old.y,
                               valid ? rowZ[j] : old.z};
            }
        } else {
            // Without branches: an invalid sample rewrites its point's own
            // coordinates, so only its attr changes.
            for (std::size_t j = 0; j < width; ++j) {
                const std::uint16_t raw = d[j];
                const bool valid = validDepth(raw);
                const float z0 = static_cast<float>(raw);
                const Point3d old = p[j];
                p[j] = Point3d{valid ? 0u : kInvalidPoint, valid ? z0 * rx[j] : old.x, valid ? z0 * ry[j] : old.y,
                               valid ? z0 : old.z};
            }
        }
    }
    return Success;
}

void PcdConv::worldRow(const unsigned short* d, const float* rx, const float* ry, std::size_t width) {
    const WorldPlacement w{sinX,
                           cosX,
                           sinY,
                           cosY,
                           sinZ,
                           cosZ,
                           static_cast<float>(origin.x),
                           static_cast<float>(origin.y),
                           static_cast<float>(origin.z)};
    // Chosen per row: the check reads a flag set at start-up.
    if (__builtin_cpu_supports("avx2")) {
        worldRowAvx2(w, d, rx, ry, rowX.data(), rowY.data(), rowZ.data(), width);
    } else {
        worldRowBase(w, d, rx, ry, rowX.data(), rowY.data(), rowZ.data(), width);
    }
}

}  // namespace qor
