// Image files of the export formats.
//
// Binary (".raw"): the samples as little-endian uint16, row by row, no
// header. CSV (".csv"): one line per row; every value is written as an
// unsigned decimal followed by a comma, and the line ends with a single LF.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace qor::exporter {

// `samples` holds width x height values. Failed when the stream fails.
Result writeRawImage(std::ostream& out, const std::uint16_t* samples, std::uint16_t width, std::uint16_t height);
Result writeCsvImage(std::ostream& out, const std::uint16_t* samples, std::uint16_t width, std::uint16_t height);

// The same into a new or truncated file; Failed when it cannot be opened or
// written (the file may then be incomplete).
Result saveRawImage(const std::filesystem::path& path, const std::uint16_t* samples, std::uint16_t width,
                    std::uint16_t height);
Result saveCsvImage(const std::filesystem::path& path, const std::uint16_t* samples, std::uint16_t width,
                    std::uint16_t height);

}  // namespace qor::exporter
