// Free space through statvfs, replaceable for tests.
#include "record/disk_space.h"

#include "pipeline/log.h"

#include <sorrel_common/free_space.h>

#include <atomic>
#include <cstring>

namespace qor {

namespace {
Result statvfsQuery(const std::filesystem::path& path, std::uint64_t& available) {
    const int err = common::availableBytes(path, available);
    if (err != 0) {
        SORREL_LOG("statvfs(%s) failed : %s\n", path.c_str(), std::strerror(err));
        return Failed;
    }
    return Success;
}

// Starts as the statvfs query; because it is atomic, a swap in setSpaceQuery and a concurrent
// querySpace never see a torn pointer.
std::atomic<SpaceQuery> current{&statvfsQuery};
}  // namespace

Result querySpace(const std::filesystem::path& path, std::uint64_t& available) {
    return current.load()(path, available);
}

SpaceQuery setSpaceQuery(SpaceQuery query) {
    // Null maps back to statvfsQuery, so current never holds null and querySpace can always call
    // it.
    return current.exchange(query != nullptr ? query : &statvfsQuery);
}

}  // namespace qor
