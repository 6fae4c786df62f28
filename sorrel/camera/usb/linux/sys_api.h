// The system calls the Linux camera layer makes, behind one interface, so
// that tests can run the real transport and capture against a fake kernel
// device. Every call follows the kernel's convention: -1 (or MAP_FAILED)
// with errno set on failure. Nothing here retries; callers retry EINTR.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qor {

class SysApi {
public:
    virtual ~SysApi();

    virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(std::size_t length, int prot, int flags, int fd, off_t offset) = 0;
    virtual int munmap(void* addr, std::size_t length) = 0;
    virtual int poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    virtual int eventfd(unsigned int initial, int flags) = 0;
    virtual ssize_t read(int fd, void* buf, std::size_t count) = 0;
    virtual ssize_t write(int fd, const void* buf, std::size_t count) = 0;

    // Whole content of a (sysfs) file; false when it cannot be read.
    virtual bool readFile(const std::string& path, std::string& content) = 0;
    // Entry names of a directory, without "." and ".."; false when it cannot be read.
    virtual bool listDir(const std::string& path, std::vector<std::string>& names) = 0;
    // The path with every symbolic link resolved; false when it does not exist.
    virtual bool realPath(const std::string& path, std::string& resolved) = 0;

    // The process's real system.
    static SysApi& real();
};

// ioctl retried while it is interrupted by a signal.
int xioctl(SysApi& sys, int fd, unsigned long request, void* arg);

}  // namespace qor
