// Free space through statvfs.
#include "persist/disk_space.h"

#include "common/log.h"

#include <sorrel_common/free_space.h>

#include <cstring>

namespace qor::viewer {

// The helper returns an errno value, zero on success; the failure is logged here, as SpaceQuery
// promises, so callers only ever see Failed.
Result statvfsSpace(const std::filesystem::path& path, std::uint64_t& available) {
    const int err = common::availableBytes(path, available);
    if (err != 0) {
        VIEWER_LOG("statvfs(%s) failed : %s\n", path.c_str(), std::strerror(err));
        return Failed;
    }
    return Success;
}

}  // namespace qor::viewer
