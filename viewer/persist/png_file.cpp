// PNG files through libpng's simplified writer.
#include "persist/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

// Pixel words beyond width × height are allowed, and writePng ignores them. The product is taken
// in size_t rather than int.
bool RgbaPicture::valid() const {
    return width > 0 && height > 0 &&
           pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::uint64_t pngSizeBound(int width, int height) {
    const std::uint64_t w = width > 0 ? static_cast<std::uint64_t>(width) : 0;
    const std::uint64_t h = height > 0 ? static_cast<std::uint64_t>(height) : 0;
    // Three bytes per pixel plus one filter byte per row. For 640 × 480 that is 922,080 bytes, so
    // the bound is 922,080 + 922 + 4096 = 927,098. A non-positive size counts as 0, which leaves
    // just 4096.
    const std::uint64_t raw = 3 * w * h + h;
    // Deflate's stored blocks add 5 bytes per 64 KiB; headers and chunks a
    // few hundred bytes.
    return raw + raw / 1000 + 4096;
}

std::string writePng(const fs::path& file, const RgbaPicture& picture) {
    if (!picture.valid()) {
        return "no picture to write (" + std::to_string(picture.width) + " x " + std::to_string(picture.height) + ")";
    }
    const std::size_t w = static_cast<std::size_t>(picture.width);
    const std::size_t h = static_cast<std::size_t>(picture.height);
    std::vector<std::uint8_t> rgb(3 * w * h);
    for (std::size_t y = 0; y < h; ++y) {
        // With bottomUp, output row y reads source row h − 1 − y. For 480 rows, the file's first
        // row comes from source row 479, which gives the top-row-first order a PNG needs.
        const std::size_t from = (picture.bottomUp ? h - 1 - y : y) * w;
        std::uint8_t* out = rgb.data() + 3 * w * y;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint8_t rgba[4];
            // Copying the word into bytes takes R, G and B in memory order, so the result does not
            // depend on the host's byte order.
            std::memcpy(rgba, &picture.pixels[from + x], sizeof rgba);
            out[3 * x] = rgba[0];
            out[3 * x + 1] = rgba[1];
            out[3 * x + 2] = rgba[2];
        }
    }
    // "x": created here or not at all, so no file (and nothing a link
    // points at) is ever replaced.
    std::FILE* f = std::fopen(file.c_str(), "wbx");
    if (f == nullptr) {
        return "cannot create " + file.string() + ": " + std::strerror(errno);
    }
    png_image image;
    // The simplified libpng API needs the structure zeroed and its version set before a write.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    std::string error;
    // A row stride of 0 tells libpng that rows are packed at width × 3 bytes, which matches rgb.
    if (png_image_write_to_stdio(&image, f, 0, rgb.data(), 0, nullptr) == 0) {
        error = "cannot write " + file.string() + ": " + image.message;
    }
    png_image_free(&image);
    // Only the first failure is reported. A later flush or close error does not overwrite an
    // earlier message, but the file is still flushed and closed.
    if (std::fflush(f) != 0 && error.empty()) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
    }
    if (std::fclose(f) != 0 && error.empty()) {
        error = "cannot close " + file.string() + ": " + std::strerror(errno);
    }
    if (!error.empty()) {
        std::error_code ec;
        // The exclusive open means this call created the file, so removing it takes away only its
        // own partial output. An error from the removal is ignored.
        fs::remove(file, ec);
    }
    return error;
}

}  // namespace qor::viewer
