/*
 * Reads a PLY point file strictly and returns its vertices, or nullopt with a reason in `error`.
 * The whole file is loaded into a string, and the first line decides whether lines end with CR LF
 * or LF. nextLine then takes the header lines in a fixed order and each is compared with exact
 * text. The points follow, either as fixed 15-byte records decoded with floatLe or as ASCII lines
 * of six fields. The header must match, and the data must hold exactly the declared number of
 * points with nothing after them.
 */
#include "ply_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qor::test {

namespace {
// The six property lines the header must contain, in this order; each is compared with the next
// header line.
constexpr const char* kProperties[] = {"property float x",   "property float y",     "property float z",
                                       "property uchar red", "property uchar green", "property uchar blue"};
// Bytes per binary point: three 4-byte floats plus three 1-byte colours, 12 + 3 = 15.
constexpr std::size_t kBinaryPoint = 15;

// The next line of `text` from `pos`, ended by `eol` (not part of it).
bool nextLine(const std::string& text, std::size_t& pos, const std::string& eol, std::string& line) {
    // Without a following `eol` it returns false and leaves `pos` unchanged, so a last line
    // lacking its line end counts as missing.
    const std::size_t end = text.find(eol, pos);
    if (end == std::string::npos) {
        return false;
    }
    line = text.substr(pos, end - pos);
    pos = end + eol.size();
    return true;
}

float floatLe(const char* p) {
    std::uint32_t bits = 0;
    // Assembles the bytes least significant first, so the result does not depend on host byte
    // order. Bytes 01 02 03 04 give 0x04030201.
    for (int k = 0; k < 4; ++k) {
        bits |= std::uint32_t{static_cast<unsigned char>(p[k])} << (8 * k);
    }
    float v = 0;
    // memcpy puts the assembled bit pattern into the float unchanged.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
}  // namespace

std::optional<PlyCloud> readPly(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    // Binary mode keeps CR bytes in the text, so the CR LF check below sees them.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PlyCloud cloud;
    // The first line tells the line end: CR LF (ASCII) or LF (binary).
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string::npos || text.compare(0, 3, "ply") != 0) {
        error = "no \"ply\" line";
        return std::nullopt;
    }
    // CR LF is chosen only when the first '\n' is at index 4 and preceded by '\r', as in
    // "ply\r\n". "ply\n" has its '\n' at index 3 and selects LF.
    const std::string eol = firstEnd == 4 && text[3] == '\r' ? "\r\n" : "\n";
    std::size_t pos = 0;
    std::string line;
    // This call cannot fail, because the search above already found the first line's end.
    nextLine(text, pos, eol, line);
    // Rejects first lines such as "plyx", which pass the three-character prefix check.
    if (line != "ply") {
        error = "first line \"" + line + "\"";
        return std::nullopt;
    }
    if (!nextLine(text, pos, eol, line) ||
        (line != "format ascii 1.0" && line != "format binary_little_endian 1.0")) {
        error = "format line \"" + line + "\"";
        return std::nullopt;
    }
    cloud.binary = line == "format binary_little_endian 1.0";
    // A binary file must use LF and an ASCII file must use CR LF; any other pairing is refused.
    if (cloud.binary != (eol == "\n")) {
        error = cloud.binary ? "binary header with CR LF" : "ASCII header without CR LF";
        return std::nullopt;
    }
    const std::string count = "element vertex ";
    // Only digits may follow the prefix. "element vertex 12" passes, while an empty count, "-1" or
    // "12 " fail, so stoul sees digits only.
    if (!nextLine(text, pos, eol, line) || line.compare(0, count.size(), count) != 0 ||
        line.size() == count.size() || line.find_first_not_of("0123456789", count.size()) != std::string::npos) {
        error = "vertex line \"" + line + "\"";
        return std::nullopt;
    }
    const std::size_t n = std::stoul(line.substr(count.size()));
    for (const char* property : kProperties) {
        if (!nextLine(text, pos, eol, line) || line != property) {
            error = "expected \"" + std::string(property) + "\", read \"" + line + "\"";
            return std::nullopt;
        }
    }
    if (!nextLine(text, pos, eol, line) || line != "end_header") {
        error = "no end_header";
        return std::nullopt;
    }
    cloud.vertices.reserve(n);
    if (cloud.binary) {
        // The data must be exactly n * 15 bytes. Four points need exactly 60 bytes, and any
        // trailing byte is an error.
        if (text.size() - pos != n * kBinaryPoint) {
            error = std::to_string(text.size() - pos) + " bytes of points for " + std::to_string(n) + " points";
            return std::nullopt;
        }
        for (std::size_t k = 0; k < n; ++k, pos += kBinaryPoint) {
            const char* p = text.data() + pos;
            // x, y and z sit at offsets 0, 4 and 8; red, green and blue are the bytes at 12, 13
            // and 14.
            cloud.vertices.push_back(PlyVertex{floatLe(p), floatLe(p + 4), floatLe(p + 8),
                                               static_cast<unsigned char>(p[12]), static_cast<unsigned char>(p[13]),
                                               static_cast<unsigned char>(p[14])});
        }
        return cloud;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!nextLine(text, pos, eol, line)) {
            error = "point " + std::to_string(k) + " missing";
            return std::nullopt;
        }
        // The colour fields are ints, so "255" is read as a number and not as a character.
        std::istringstream fields(line);
        PlyVertex v;
        std::string rest;
        // A successful extra extraction means there is a seventh field, which is rejected just
        // like a missing one.
        if (!(fields >> v.x >> v.y >> v.z >> v.red >> v.green >> v.blue) || (fields >> rest)) {
            error = "point line \"" + line + "\"";
            return std::nullopt;
        }
        cloud.vertices.push_back(v);
    }
    // After the n point lines, any remaining byte is refused, even an empty line's CR LF.
    if (pos != text.size()) {
        error = "data after the last point";
        return std::nullopt;
    }
    return cloud;
}

}  // namespace qor::test
