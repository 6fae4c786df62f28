// Depth plane to point cloud, in camera or world coordinates.
//
// The ray factors (pixel offset from the optical centre divided by the focal
// length) are computed once per lens record for the whole sensor; a frame
// then costs two multiplications per point in camera coordinates, plus a
// fixed rotation and shift in world coordinates. Planes smaller than the
// sensor take the rays of the sensor pixels they were read from: sample
// (j, i) those of sensor pixel (crop_x + thin_w x j, crop_y + thin_h x i).
// The row loops are in pcd_rows.h.
//
// Not thread-safe: owned and called by one lens stage's worker.
#pragma once

#include <sorrel/lens_conv.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor {

class PcdConv {
public:
    PcdConv() = default;

    // Focal length, optical centre, sensor size, crop offset and thinning
    // factors; fills the ray tables for the whole sensor.
    void setLensPrm(const LensInfo& lens);
    // Stores a depth format of a new size (a format of the size in use
    // changes nothing).
    void setFormat(const ImageFormat& fmt);
    // Origin offset and the sines and cosines of the three angles. Until it
    // is called all of them are zero, so world points collapse on the origin.
    void setPosOrgRotation(const PosOrgRotation& pos);

    // Plane forms: `depth` and `out.data` must both hold exactly the
    // format's `pixels` entries; out.info becomes depth.info and
    // out.attr_kind kAttrNone.
    Result exeCamCord(const ImageData& depth, PcdData& out);
    Result exeWldCord(const ImageData& depth, PcdData& out);
    // Raw forms over `pixels` samples and points.
    Result exeCamCord(const unsigned short* depth, Point3d* out);
    Result exeWldCord(const unsigned short* depth, Point3d* out);

    // Inspection, for tests.
    float focalLength() const { return focal; }
    const std::vector<float>& rayX() const { return coefX; }
    const std::vector<float>& rayY() const { return coefY; }

private:
    void judgeRoi();
    bool fitsSensor() const;
    template <bool World>
    Result convert(const unsigned short* depth, Point3d* out, const char* caller);

    ImageFormat format;
    float focal = 0.0f;  // pixels
    float cx = 0.0f;     // optical centre, pixels
    float cy = 0.0f;
    std::vector<float> coefX;  // sens_w x sens_h, row-major: (column - cx) / focal
    std::vector<float> coefY;  // (cy - row) / focal
    PosOrgRotation::Offset origin;
    double sinX = 0.0, cosX = 0.0, sinY = 0.0, cosY = 0.0, sinZ = 0.0, cosZ = 0.0;
    bool roi = false;
    std::uint16_t cropX = 0;
    std::uint16_t cropY = 0;
    std::uint16_t sensW = 0;
    std::uint16_t sensH = 0;
    std::uint8_t thinW = 1;  // sensor pixels from one plane sample to the next
    std::uint8_t thinH = 1;
    // The ray factors of the plane in use: x per plane column, y per plane
    // row (empty while the plane does not lie within the sensor).
    std::vector<float> colRay, rowRay;
};

}  // namespace qor
