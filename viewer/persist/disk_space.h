// Free space of the volume holding a path, as a replaceable query so that
// tests can put the disk-space rule exactly.
#pragma once

#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace qor::viewer {

// Bytes available to the caller on the volume holding `path`: Success, or
// Failed when the volume cannot be asked (logged by the query).
using SpaceQuery = std::function<Result(const std::filesystem::path& path, std::uint64_t& available)>;

// The query of the running system (statvfs).
Result statvfsSpace(const std::filesystem::path& path, std::uint64_t& available);

}  // namespace qor::viewer
