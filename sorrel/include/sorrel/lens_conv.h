// Lens conversion facade: distortion correction and point-cloud conversion
// from the camera's lens record.
//
// Usage order: setLensPrm (validates the record), then setFormat (the plane
// format to convert), then any number of conversions. Calls out of order are
// refused with InvalidState. Not thread-safe: one thread at a time.
#pragma once

#include <sorrel/export.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <memory>

namespace qor {

// Placement of the camera in the world, for world-coordinate point clouds.
struct PosOrgRotation {
    struct Offset {
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::int16_t z = 0;
    };
    struct Angles {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };
    Offset origin;    // added after the rotation, mm
    Angles rotation;  // about the x, then y, then z axis, degrees
};

class SORREL_API LensConv {
public:
    LensConv();
    ~LensConv();
    LensConv(LensConv&&) noexcept;
    LensConv& operator=(LensConv&&) noexcept;
    LensConv(const LensConv&) = delete;
    LensConv& operator=(const LensConv&) = delete;

    // Validates the lens record (sensor, focal length, crop offset within the
    // sensor, thinning factors, optical centre within the sensor) and builds
    // the correction maps and ray tables. InvalidArgument when refused.
    Result setLensPrm(const LensInfo& lens, const CamFov& fov);
    // Plane format to convert (the depth format, or the IR format of an
    // IR-only stream). InvalidState before setLensPrm; InvalidArgument for a
    // first format without pixels.
    Result setFormat(const ImageFormat& format);
    // Camera placement for convPcdWorld; accepted in any state.
    Result setPosOrgRotation(const PosOrgRotation& pos);

    // Distortion correction of one plane of the format in use. `isDepth`
    // fills uncovered areas with 0xFFFF (depth) instead of 0 (IR). The plane
    // form also sets kConvStatDistCorrected in out.info.conv_stat.
    Result correctDist(const ImageData& in, bool isDepth, ImageData& out);
    Result correctDist(const unsigned short* in, bool isDepth, unsigned short* out);
    // Point cloud in camera coordinates: one point per depth sample (x right,
    // y up, z along the optical axis, mm); samples 0 and 0xFFFF give
    // attr = kInvalidPoint and leave x, y, z as they were. `out.data` must
    // already hold one point per sample; the raw form takes `pixels` samples
    // and points.
    Result convPcdCamera(const ImageData& depth, PcdData& out);
    Result convPcdCamera(const unsigned short* depth, Point3d* out);
    // The same, rotated and shifted by the PosOrgRotation.
    Result convPcdWorld(const ImageData& depth, PcdData& out);
    Result convPcdWorld(const unsigned short* depth, Point3d* out);

    class LensPriv;

private:
    std::unique_ptr<LensPriv> priv;
};

}  // namespace qor
