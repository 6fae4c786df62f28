// Lens distortion correction of depth and IR planes.
//
// The per-pixel source positions are computed once per lens record into two
// float maps; each plane is resampled nearest-neighbour through them, so depth
// values are never mixed. Because nearest-neighbour resampling only selects
// samples, the whole path of a plane (canvas, remap, shrink, crop) is run once
// per lens record and format on an image of sample indices; each frame then
// costs one gather through that index table, with exactly the output the
// path would give. The table is kept as runs of consecutive samples, so
// that the gather copies whole stretches of rows (remap_runs.h).
//
// Two lens models: the 90.00 x 68.00 degree lens is corrected through a table
// of real versus ideal image heights on a canvas 1.28125 times the sensor in
// each direction (the result is shrunk back to the plane size, so the corners
// that undistortion pushes outwards stay visible); every other lens through
// the pinhole model with radial and tangential coefficients. Planes smaller
// than the sensor are placed into a sensor-sized canvas, corrected there and
// read out again: plane sample (u, v) lies on the sensor pixel
// (crop_x + thin_w x u, crop_y + thin_h x v), so a thinned-out mode (every
// second pixel of every second row, for example) is corrected in sensor
// geometry like a crop.
//
// Not thread-safe: one lens stage owns one DistCrct and calls it from one
// thread at a time.
#pragma once

#include "lens/lens_heights.h"
#include "lens/remap_runs.h"

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace qor {

class DistCrct {
public:
    DistCrct();

    // Copies the lens record, selects the model (table model for a field of
    // view of exactly 9000 x 6800, 0.01 degree) and builds maps and
    // the index table. Failed only when they cannot be allocated.
    Result setLensPrm(const LensInfo& lens, const CamFov& fov);
    // Stores a plane format of a new size and rebuilds the index table; a format
    // of the size in use changes nothing.
    Result setFormat(const ImageFormat& fmt);

    // Corrects `in` into `out` (both must hold exactly the format's `pixels`
    // samples) and sets kConvStatDistCorrected in out.info.conv_stat; nothing
    // else of out.info changes. `isDepth` selects the fill value of canvas
    // areas no sensor sample covers: 0xFFFF for depth, 0 for IR.
    Result execute(const ImageData& in, bool isDepth, ImageData& out);
    // The same on raw buffers of `pixels` samples each; sets no flag.
    Result execute(const unsigned short* in, bool isDepth, unsigned short* out);

    // Inspection, for the lens facade and for tests.
    bool usesTable() const { return useTable; }
    bool isRoi() const { return roi; }
    int canvasWidth() const { return mapW; }
    int canvasHeight() const { return mapH; }
    int canvasOffsetX() const { return offX; }
    int canvasOffsetY() const { return offY; }
    const cv::Mat& mapXf() const { return mapX; }
    const cv::Mat& mapYf() const { return mapY; }

    // Real image height (mm) for an ideal height F (mm), interpolated in the
    // height table; F must lie in [0, maxIdeal()].
    float realHeight(float ideal) const;
    // Largest ideal height the table covers, mm.
    float maxIdeal() const { return heights[kHeightRows - 2].ideal; }

private:
    void createPrm();
    void createTableMaps(float cx, float cy);
    void judgeRoi();
    void computeOffsets();
    // Where the plane of the format in use lies on the sensor: its first
    // sample and the sensor pixels from one sample to the next.
    struct SensorPlacement {
        int x, y;
        int stepX, stepY;
    };
    SensorPlacement placement() const;
    // Whether a plane of the format in use lies within the sensor.
    bool fitsSensor() const;
    Result correct(const std::uint16_t* in, bool isDepth, std::uint16_t* out);
    // Runs the correction path on sample indices into `runs`.
    void buildLut();
    void gather(const std::uint16_t* in, bool isDepth, std::uint16_t* out);

    ImageFormat format;
    LensInfo lens;
    bool useTable = false;
    bool roi = false;
    cv::Mat mapX;  // CV_32FC1: source column of every output pixel (canvas or sensor coordinates)
    cv::Mat mapY;  // CV_32FC1: source row
    // The index table of the format in use, as runs: for every output sample
    // the index of its source sample in the plane, kFillCode where the
    // canvas has no sensor sample (0xFFFF for depth, 0 for IR), kZeroCode
    // beyond the canvas (0). Empty while no plane can be corrected.
    RemapRuns runs;
    std::vector<std::uint16_t> scratch;  // copy of an input that overlaps its output
    int mapW = 0;  // enlarged canvas size (table model only; 0 otherwise)
    int mapH = 0;
    int offX = 0;  // position of the sensor area inside the enlarged canvas
    int offY = 0;
    std::array<HeightRow, kHeightRows> heights;
};

}  // namespace qor
