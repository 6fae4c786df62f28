// Free space through statvfs, replaceable for tests.
#include "record/disk_space.h"

#include "pipeline/log.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qor {

namespace {
Result statvfsQuery(const std::filesystem::path& path, std::uint64_t& available) {
    struct statvfs st {};
    int r = 0;
    do {
        r = ::statvfs(path.c_str(), &st);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        SORREL_LOG("statvfs(%s) failed : %s\n", path.c_str(), std::strerror(errno));
        return Failed;
    }
    available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return Success;
}

std::atomic<SpaceQuery> current{&statvfsQuery};
}  // namespace

Result querySpace(const std::filesystem::path& path, std::uint64_t& available) {
    return current.load()(path, available);
}

SpaceQuery setSpaceQuery(SpaceQuery query) {
    return current.exchange(query != nullptr ? query : &statvfsQuery);
}

}  // namespace qor
