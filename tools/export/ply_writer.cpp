#include "ply_writer.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace qor::exporter {

namespace {
constexpr const char* kHeaderLines[] = {
    "ply", "format ascii 1.0", nullptr,  // the vertex count line is written in its place
    "property float x", "property float y", "property float z",
    "property uchar red", "property uchar green", "property uchar blue",
    "end_header",
};

char* putFixed(char* p, char* end, float v) {
    return std::to_chars(p, end, v, std::chars_format::fixed, 5).ptr;
}
}  // namespace

Result writePly(std::ostream& out, const std::vector<PlyPoint>& points) {
    for (const char* line : kHeaderLines) {
        if (line) {
            out << line << "\r\n";
        } else {
            out << "element vertex " << points.size() << "\r\n";
        }
    }
    // A float in fixed notation has at most 39 integer digits, a sign, the
    // point and 5 decimals: a line needs at most 3 x 46 + 3 x 4 + 2 bytes.
    // Each conversion is bounded by `end`; the separators and the line end
    // written after a conversion use the slack behind it.
    char buf[3 * 48 + 3 * 4 + 2 + 16];
    char* const end = buf + sizeof(buf) - 16;
    for (const PlyPoint& pt : points) {
        char* p = putFixed(buf, end, pt.x);
        *p++ = ' ';
        p = putFixed(p, end, pt.y);
        *p++ = ' ';
        p = putFixed(p, end, -pt.z);
        for (std::uint8_t c : {pt.red, pt.green, pt.blue}) {
            *p++ = ' ';
            p = std::to_chars(p, end, static_cast<unsigned>(c)).ptr;
        }
        *p++ = '\r';
        *p++ = '\n';
        out.write(buf, p - buf);
    }
    return out ? Success : Failed;
}

Result savePly(const std::filesystem::path& path, const std::vector<PlyPoint>& points) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || writePly(file, points) != Success) {
        return Failed;
    }
    file.close();
    return file ? Success : Failed;
}

std::vector<PlyPoint> plyPointsFrom(const PcdData& pcd) {
    const bool withIr = pcd.attr_kind == kAttrIr;
    std::uint32_t brightest = 0;
    if (withIr) {
        for (const Point3d& p : pcd.data) {
            if (p.attr != kInvalidPoint) {
                brightest = std::max(brightest, p.attr);
            }
        }
    }
    std::vector<PlyPoint> points;
    points.reserve(pcd.data.size());
    for (const Point3d& p : pcd.data) {
        if (p.attr == kInvalidPoint) {
            continue;
        }
        std::uint8_t grey = 255;
        if (withIr) {
            grey = brightest == 0 ? 0 : static_cast<std::uint8_t>(std::uint64_t{p.attr} * 255 / brightest);
        }
        points.push_back(PlyPoint{p.x, p.y, p.z, grey, grey, grey});
    }
    return points;
}

}  // namespace qor::exporter
