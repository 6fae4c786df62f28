// Free space through statvfs.
#include "persist/disk_space.h"

#include "common/log.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace qor::viewer {

Result statvfsSpace(const std::filesystem::path& path, std::uint64_t& available) {
    struct statvfs st {};
    int r = 0;
    do {
        r = ::statvfs(path.c_str(), &st);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        VIEWER_LOG("statvfs(%s) failed : %s\n", path.c_str(), std::strerror(errno));
        return Failed;
    }
    available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return Success;
}

}  // namespace qor::viewer
