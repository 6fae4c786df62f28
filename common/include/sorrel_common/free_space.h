// Free space of the file system holding a path, through statvfs.
#pragma once

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace qor::common {

// Bytes an unprivileged writer may still use under `path` (f_bavail blocks
// of f_frsize bytes), retried on EINTR. Returns 0, or the errno of the
// failed call (then `available` is unchanged); the caller logs it.
inline int availableBytes(const std::filesystem::path& path, std::uint64_t& available) {
    struct statvfs st {};
    int r = 0;
    do {
        r = ::statvfs(path.c_str(), &st);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        return errno;
    }
    available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return 0;
}

}  // namespace qor::common
