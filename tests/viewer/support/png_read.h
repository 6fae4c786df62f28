// PNG files read back with libpng, for tests of what the viewer writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qor::viewer::test {

// A PNG read back as RGBA words (bytes R, G, B, A), rows top to bottom.
struct ReadBack {
    int width = 0;
    int height = 0;
    bool hadAlpha = false;  // the file holds an alpha channel
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The picture of `file`; a failure to read it is a test failure (and an
// empty picture).
ReadBack readPng(const std::filesystem::path& file);

}  // namespace qor::viewer::test
