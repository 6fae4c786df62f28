// Whole-buffer file I/O on a descriptor.
#include "record/raw_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>

namespace qor {

RawFile::~RawFile() {
    close();
}

bool RawFile::openRead(const std::filesystem::path& path) {
    close();
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0;
}

bool RawFile::openWrite(const std::filesystem::path& path) {
    close();
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0;
}

bool RawFile::close() {
    if (fd < 0) {
        return true;
    }
    // close() is not retried on EINTR: on Linux the descriptor is released
    // in every case, and a retry could close a descriptor reused meanwhile.
    const int r = ::close(fd);
    fd = -1;
    return r == 0;
}

namespace {
// Drops the first `done` bytes from the buffers of `iov`.
void advance(iovec*& iov, int& count, std::size_t done) {
    while (count > 0 && done >= iov->iov_len) {
        done -= iov->iov_len;
        ++iov;
        --count;
    }
    if (count > 0) {
        iov->iov_base = static_cast<std::uint8_t*>(iov->iov_base) + done;
        iov->iov_len -= done;
    }
}
}  // namespace

bool RawFile::writeAll(iovec* iov, int count) {
    while (count > 0) {
        const ssize_t w = ::writev(fd, iov, std::min(count, IOV_MAX));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        advance(iov, count, static_cast<std::size_t>(w));
    }
    return true;
}

bool RawFile::readAll(iovec* iov, int count) {
    while (count > 0) {
        const ssize_t r = ::readv(fd, iov, std::min(count, IOV_MAX));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (r == 0) {
            return false;  // end of file before the whole record
        }
        advance(iov, count, static_cast<std::size_t>(r));
    }
    return true;
}

bool RawFile::seek(std::uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

}  // namespace qor
