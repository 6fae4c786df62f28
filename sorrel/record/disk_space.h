// Free space of the volume holding a path. The query is a replaceable
// function so that tests can put the recorder's thresholds exactly.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>

namespace qor {

// Bytes available to the caller on the volume holding `path`.
using SpaceQuery = Result (*)(const std::filesystem::path& path, std::uint64_t& available);

// The query in use (statvfs unless replaced).
Result querySpace(const std::filesystem::path& path, std::uint64_t& available);
// Replaces the query; null restores statvfs. Returns the previous one.
// Not for use while a recording opens on another thread.
SpaceQuery setSpaceQuery(SpaceQuery query);

}  // namespace qor
