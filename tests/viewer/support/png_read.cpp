/*
 * Reads a PNG with libpng's simplified API, converting it to packed RGBA; read errors become
 * non-fatal gtest failures with the picture left empty or partly filled.
 */
#include "png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace qor::viewer::test {

ReadBack readPng(const std::filesystem::path& file) {
    ReadBack out;
    png_image image;
    // libpng requires a zeroed png_image with its version set before begin_read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        ADD_FAILURE() << file << ": " << image.message;
        return out;
    }
    // Alpha is noted before the format is overwritten; setting PNG_FORMAT_RGBA asks libpng to
    // convert on finish_read.
    out.hadAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // One 32-bit word per pixel fits 4-byte RGBA; row stride 0 means packed rows.
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << file << ": " << image.message;
    }
    return out;
}

}  // namespace qor::viewer::test
