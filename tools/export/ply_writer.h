// PLY point clouds of the export format, ASCII or binary little-endian.
//
// The header declares one vertex element with float x, y, z and uchar red,
// green, blue. ASCII: every line, header and points, ends with CR LF; each
// point line holds x, y and z with 5 digits after the decimal point and the
// colour as decimal integers, separated by single spaces. Binary: the header
// lines end with LF, as binary PLY readers expect, and each point is 15
// bytes, x, y, z as little-endian IEEE floats, then the three colour bytes.
// In both, z is written with its sign inverted (the file's z axis points
// towards the viewer).
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace qor::exporter {

struct PlyPoint {
    float x = 0.0f;  // mm
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

enum class PlyFormat {
    Ascii,
    BinaryLittleEndian,
};

Result writePly(std::ostream& out, const std::vector<PlyPoint>& points, PlyFormat format = PlyFormat::Ascii);
// Into a new or truncated file; Failed when it cannot be opened or written.
Result savePly(const std::filesystem::path& path, const std::vector<PlyPoint>& points,
               PlyFormat format = PlyFormat::Ascii);

// The valid points of a frame's point cloud, in pixel order. With IR
// intensities attached (attr_kind kAttrIr) each point is grey, scaled so
// that the brightest point of the cloud is white; otherwise white.
std::vector<PlyPoint> plyPointsFrom(const PcdData& pcd);

}  // namespace qor::exporter
