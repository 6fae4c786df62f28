// A strict reader of the export format's PLY files, ASCII and binary
// little-endian, for tests that read back what the writers wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {

struct PlyVertex {
    double x = 0, y = 0, z = 0;  // as written (z already inverted by the writer)
    int red = 0, green = 0, blue = 0;
};

struct PlyCloud {
    bool binary = false;  // binary_little_endian 1.0, else ascii 1.0
    std::vector<PlyVertex> vertices;
};

// The file's points, or nothing with `error` saying why: the header must be
// exactly the export format's ("ply", the format, "element vertex N", float
// x, y, z, uchar red, green, blue, "end_header"; lines end with CR LF in
// ASCII and LF in binary), followed by exactly N points (ASCII: one line of
// six fields each, CR LF; binary: 15 bytes each) and nothing else.
std::optional<PlyCloud> readPly(const std::filesystem::path& file, std::string& error);

}  // namespace qor::test
