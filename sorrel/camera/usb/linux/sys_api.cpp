/*
 * Implements SysApi by passing each call to the real system call, so production code and tests
 * share one call path. open and eventfd always add close-on-exec. readFile, listDir and realPath
 * wrap file reading, directory listing and path resolution into bool results. xioctl is the one
 * retry point for EINTR on ioctl.
 */
#include "camera/usb/linux/sys_api.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qor {

namespace {

class RealSys final : public SysApi {
public:
    int open(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int close(int fd) override { return ::close(fd); }
    int ioctl(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
    void* mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override {
        return ::mmap(nullptr, length, prot, flags, fd, offset);
    }
    int munmap(void* addr, std::size_t length) override { return ::munmap(addr, length); }
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }
    int eventfd(unsigned int initial, int flags) override { return ::eventfd(initial, flags | EFD_CLOEXEC); }
    ssize_t read(int fd, void* buf, std::size_t count) override { return ::read(fd, buf, count); }
    ssize_t write(int fd, const void* buf, std::size_t count) override { return ::write(fd, buf, count); }

    bool readFile(const std::string& path, std::string& content) override {
        // Binary mode keeps the bytes unchanged, because a descriptors file holds arbitrary bytes,
        // zeros included.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return false;
        }
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reaching end of file is not an error here; only badbit counts.
        return !in.bad();
    }

    bool listDir(const std::string& path, std::vector<std::string>& names) override {
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            return false;
        }
        // names is cleared only after the directory opens, so on failure the caller's vector is
        // untouched.
        names.clear();
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
        return true;
    }

    bool realPath(const std::string& path, std::string& resolved) override {
        // realpath writes at most PATH_MAX bytes, the size of buf.
        char buf[PATH_MAX];
        if (::realpath(path.c_str(), buf) == nullptr) {
            return false;
        }
        resolved = buf;
        return true;
    }
};

}  // namespace

SysApi::~SysApi() = default;

SysApi& SysApi::real() {
    // One stateless instance for the process, built on first use.
    static RealSys sys;
    return sys;
}

int xioctl(SysApi& sys, int fd, unsigned long request, void* arg) {
    int r = 0;
    // Only EINTR is retried; any other failure returns -1 with errno left for the caller.
    do {
        r = sys.ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

}  // namespace qor
