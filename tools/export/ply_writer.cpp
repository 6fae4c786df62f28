#include "ply_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace qor::exporter {

namespace {
constexpr const char* kHeaderLines[] = {
    "ply", nullptr, nullptr,  // the format and vertex count lines are written in their places
    "property float x", "property float y", "property float z",
    "property uchar red", "property uchar green", "property uchar blue",
    "end_header",
};
// A binary point: three floats and three colour bytes.
constexpr std::size_t kBinaryPoint = 3 * sizeof(float) + 3;

// A float in fixed notation has at most 39 integer digits, a sign, the
// point and 5 decimals; "-nan" and "-inf" are shorter.
constexpr std::size_t kMaxFixed = 46;
// A point line: three coordinates, three colour values of up to 3 digits,
// five separators and CR LF.
constexpr std::size_t kMaxLine = 3 * kMaxFixed + 3 * 3 + 5 + 2;
// Lines are gathered into chunks of this size before they go to the stream.
constexpr std::size_t kChunk = 64 * 1024;

// Writes v as printf("%.5f", v) does (the float widened to double, its
// exact value rounded to 5 decimals, ties to even) and returns the end.
//
// v x 10^5 is exact in a double (24 significant bits times the 17 of
// 10^5 = 2^5 x 3125 fit in 53), so rounding it to an integer rounds v at
// the 5th decimal exactly as printf does, and the rest is integer
// formatting. Values whose scaled magnitude does not fit 64 bits, and
// infinities and NaNs, take the general conversion.
char* putFixed5(char* p, float v) {
    const double scaled = static_cast<double>(v) * 100000.0;
    if (!(std::fabs(scaled) < 1.8e19)) {
        return std::to_chars(p, p + kMaxFixed, v, std::chars_format::fixed, 5).ptr;
    }
    // Round to nearest, ties to even: the rounding printf applies in the
    // default rounding mode, which nothing here changes.
    const auto n = static_cast<std::uint64_t>(std::nearbyint(std::fabs(scaled)));
    if (std::signbit(v)) {
        *p++ = '-';  // also for -0 and for negatives that round to 0, as printf
    }
    p = std::to_chars(p, p + 20, n / 100000).ptr;
    *p = '.';
    auto frac = static_cast<std::uint32_t>(n % 100000);
    for (int k = 5; k >= 1; --k) {
        p[k] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return p + 6;
}

// A colour value 0-255 in decimal.
char* putByte(char* p, std::uint8_t v) {
    if (v >= 100) {
        *p++ = static_cast<char>('0' + v / 100);
    }
    if (v >= 10) {
        *p++ = static_cast<char>('0' + v / 10 % 10);
    }
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

// A float as its 4 bytes, little-endian.
char* putFloatLe(char* p, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 4; ++k) {
        *p++ = static_cast<char>((bits >> (8 * k)) & 0xFF);
    }
    return p;
}

void writeHeader(std::ostream& out, std::size_t count, PlyFormat format) {
    const bool ascii = format == PlyFormat::Ascii;
    const char* eol = ascii ? "\r\n" : "\n";
    for (std::size_t k = 0; k < std::size(kHeaderLines); ++k) {
        if (kHeaderLines[k]) {
            out << kHeaderLines[k] << eol;
        } else if (k == 1) {
            out << (ascii ? "format ascii 1.0" : "format binary_little_endian 1.0") << eol;
        } else {
            out << "element vertex " << count << eol;
        }
    }
}

Result writeBinaryPoints(std::ostream& out, const std::vector<PlyPoint>& points) {
    std::vector<char> chunk(kChunk - kChunk % kBinaryPoint);
    char* p = chunk.data();
    for (const PlyPoint& pt : points) {
        p = putFloatLe(p, pt.x);
        p = putFloatLe(p, pt.y);
        p = putFloatLe(p, -pt.z);
        *p++ = static_cast<char>(pt.red);
        *p++ = static_cast<char>(pt.green);
        *p++ = static_cast<char>(pt.blue);
        if (p == chunk.data() + chunk.size()) {
            out.write(chunk.data(), p - chunk.data());
            p = chunk.data();
        }
    }
    out.write(chunk.data(), p - chunk.data());
    return out ? Success : Failed;
}
}  // namespace

Result writePly(std::ostream& out, const std::vector<PlyPoint>& points, PlyFormat format) {
    writeHeader(out, points.size(), format);
    if (format == PlyFormat::BinaryLittleEndian) {
        return writeBinaryPoints(out, points);
    }
    std::vector<char> chunk(kChunk);
    char* const flushAt = chunk.data() + kChunk - kMaxLine;
    char* p = chunk.data();
    for (const PlyPoint& pt : points) {
        p = putFixed5(p, pt.x);
        *p++ = ' ';
        p = putFixed5(p, pt.y);
        *p++ = ' ';
        p = putFixed5(p, -pt.z);
        for (std::uint8_t c : {pt.red, pt.green, pt.blue}) {
            *p++ = ' ';
            p = putByte(p, c);
        }
        *p++ = '\r';
        *p++ = '\n';
        if (p > flushAt) {
            out.write(chunk.data(), p - chunk.data());
            p = chunk.data();
        }
    }
    out.write(chunk.data(), p - chunk.data());
    return out ? Success : Failed;
}

Result savePly(const std::filesystem::path& path, const std::vector<PlyPoint>& points, PlyFormat format) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || writePly(file, points, format) != Success) {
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
