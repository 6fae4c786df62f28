// Writes the description "RecInfo.json" of a recording.
#pragma once

#include <sorrel/record.h>

#include <filesystem>

namespace qor {

// Writes `param` as the pretty-printed JSON description to `file`: every
// member in the format's order, every leaf as decimal text, flags as "1" or
// "0", "Lens.dist" and "active_start" as arrays, the six "Mode.Images"
// elements in slot order. Failed on any write error (logged).
Result writeRecInfo(const Record::RecInfoParam& param, const std::filesystem::path& file);

}  // namespace qor
