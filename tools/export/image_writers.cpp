/*
 * Writes planes of 16-bit samples to a stream, either as little-endian bytes or as CSV text.
 * saveWith wraps either writer: it opens and truncates the file, runs the writer, then closes the
 * file and checks the result. The stream writers test the stream only once at the end, so a
 * failure partway through is reported after every row has been tried.
 */
#include "image_writers.h"

#include <array>
#include <bit>
#include <charconv>
#include <fstream>
#include <vector>

namespace qor::exporter {

namespace {
template <typename Write>
Result saveWith(const std::filesystem::path& path, Write write) {
    // Binary mode keeps the raw bytes unchanged and stops the CSV's LF from being translated on
    // platforms with text-mode line endings.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return Failed;
    }
    if (write(file) != Success) {
        return Failed;
    }
    // Closing flushes the buffered output, and a failed flush shows only in the stream state
    // afterwards, so the check comes after close.
    file.close();
    return file ? Success : Failed;
}
}  // namespace

Result writeRawImage(std::ostream& out, const std::uint16_t* samples, std::uint16_t width, std::uint16_t height) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // On a little-endian host the samples in memory are already in file order and go out in one
    // write. Otherwise each sample is split low byte first, so 0x1234 becomes 0x34, 0x12.
    if constexpr (std::endian::native == std::endian::little) {
        out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(count * 2));
    } else {
        std::vector<char> bytes(count * 2);
        for (std::size_t n = 0; n < count; ++n) {
            bytes[2 * n] = static_cast<char>(samples[n] & 0xFF);
            bytes[2 * n + 1] = static_cast<char>(samples[n] >> 8);
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return out ? Success : Failed;
}

Result writeCsvImage(std::ostream& out, const std::uint16_t* samples, std::uint16_t width, std::uint16_t height) {
    // At most 5 digits and a comma per value, then the LF.
    std::vector<char> line(static_cast<std::size_t>(width) * 6 + 1);
    // Each row is built in the buffer and written in one call. A value needs at most 6 bytes, so
    // to_chars always has room; for example, width 80 gives 481 bytes. The last value of a row
    // also gets its comma.
    for (std::size_t i = 0; i < height; ++i) {
        char* p = line.data();
        const std::uint16_t* row = samples + i * width;
        for (std::size_t j = 0; j < width; ++j) {
            p = std::to_chars(p, line.data() + line.size(), row[j]).ptr;
            *p++ = ',';
        }
        *p++ = '\n';
        out.write(line.data(), p - line.data());
    }
    return out ? Success : Failed;
}

Result saveRawImage(const std::filesystem::path& path, const std::uint16_t* samples, std::uint16_t width,
                    std::uint16_t height) {
    return saveWith(path, [&](std::ostream& out) { return writeRawImage(out, samples, width, height); });
}

Result saveCsvImage(const std::filesystem::path& path, const std::uint16_t* samples, std::uint16_t width,
                    std::uint16_t height) {
    return saveWith(path, [&](std::ostream& out) { return writeCsvImage(out, samples, width, height); });
}

}  // namespace qor::exporter
