// Writing PNG files (libpng): 8-bit RGB pictures from the viewer's RGBA
// words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::viewer {

// A picture of RGBA words (bytes R, G, B, A in memory), rows of `width`
// words packed one after another.
struct RgbaPicture {
    int width = 0;                        // pixels
    int height = 0;                       // rows
    std::vector<std::uint32_t> pixels;    // width x height words
    bool bottomUp = false;                // the first row is the bottom one (an OpenGL read-back)

    // Whether the sizes are positive and the pixels fill them.
    bool valid() const;
};

// Writes `picture` to `file` as an 8-bit RGB PNG (alpha is dropped), top
// row first. The file must not exist yet: an existing file, or a link in
// its place, is never overwritten. Empty on success; otherwise why not
// (a partly written file is removed). Logs nothing.
std::string writePng(const std::filesystem::path& file, const RgbaPicture& picture);

// Bytes a PNG of the picture can take at most: the samples uncompressed,
// with the filter byte of each row and the format's overhead.
std::uint64_t pngSizeBound(int width, int height);

}  // namespace qor::viewer
