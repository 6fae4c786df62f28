// Replacing, rewriting and moving aside the viewer's settings files.
#include "persist/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

namespace {

// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

// "what: reason (errno N)".
std::string describe(const std::string& what, int err) {
    return what + ": " + std::generic_category().message(err) + " (errno " + std::to_string(err) + ")";
}

// Writes all of `data` from the file's current offset, resuming after
// interruptions and partial writes.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd) {
    int r = 0;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

int openRetrying(const fs::path& path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Creates a file that did not exist beside `file` ("<name>.<pid>.<n>.tmp"),
// never following a link that someone placed under that name.
int createTemporary(const fs::path& file, fs::path& tmp) {
    for (int n = 0; n < 100; ++n) {
        tmp = file;
        tmp += "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
        const int fd = openRetrying(tmp, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The folder refuses a new file, but the file itself may still be writable.
bool folderTakesNoNewFiles(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// Rewrites `file` itself: the new text over the old from the start, then
// the rest cut off, so the file is never empty on the way.
std::string rewriteInPlace(const fs::path& file, const std::string& text) {
    const int fd = openRetrying(file, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        return describe("open " + file.string() + " for writing", errno);
    }
    std::string error;
    if (!writeAll(fd, text)) {
        error = describe("write " + file.string(), errno);
    } else if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
        error = describe("truncate " + file.string(), errno);
    } else if (!syncFile(fd)) {
        error = describe("flush " + file.string(), errno);
    }
    // close is not retried: on Linux the descriptor is gone even after EINTR.
    if (::close(fd) != 0 && error.empty()) {
        error = describe("close " + file.string(), errno);
    }
    return error;
}

// Writes `text` to a new temporary file beside `file` and renames it over
// `file`. Empty on success; the temporary file never stays behind.
std::string replaceByRename(const fs::path& file, const std::string& text, int& createError) {
    createError = 0;
    fs::path tmp;
    const int fd = createTemporary(file, tmp);
    if (fd < 0) {
        createError = errno;
        return describe("create a temporary file beside " + file.string(), createError);
    }
    std::string error;
    // A file that is replaced keeps its permissions.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
        error = describe("set the permissions of " + tmp.string(), errno);
    } else if (!writeAll(fd, text)) {
        error = describe("write " + tmp.string(), errno);
    } else if (!syncFile(fd)) {
        error = describe("flush " + tmp.string(), errno);
    }
    if (::close(fd) != 0 && error.empty()) {
        error = describe("close " + tmp.string(), errno);
    }
    if (error.empty() && ::rename(tmp.c_str(), file.c_str()) != 0) {
        error = describe("rename " + tmp.string() + " to " + file.string(), errno);
    }
    if (!error.empty()) {
        ::unlink(tmp.c_str());
    }
    return error;
}

// rename that never replaces an existing `to` (EEXIST instead).
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without RENAME_NOREPLACE: a hard link refuses an
    // existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

FileRead readWholeFile(const fs::path& file, std::size_t maxBytes, std::string& data) {
    FileRead out;
    data.clear();
    // Non-blocking, so that a named pipe in the file's place is refused
    // rather than waited on; reads of regular files are not affected.
    const int fd = openRetrying(file, O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) {
        out.missing = errno == ENOENT;
        out.problem = describe("cannot open " + file.string(), errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.problem = describe("cannot look at " + file.string(), errno);
    } else if (!S_ISREG(st.st_mode)) {
        out.problem = "not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        out.problem = "larger than " + std::to_string(maxBytes) + " bytes";
    }
    char buffer[16384];
    while (out.problem.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            out.ok = true;
            break;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            out.problem = describe("cannot read " + file.string(), errno);
        } else if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            out.problem = "larger than " + std::to_string(maxBytes) + " bytes";  // it grew while read
        } else {
            data.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!out.ok) {
        data.clear();
    }
    return out;
}

fs::path followLinks(const fs::path& file, std::string& error) {
    error.clear();
    fs::path p = file;
    for (int n = 0; n < kMaxLinks; ++n) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return p;  // the file, or a missing one (whoever opens it reports why)
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            error = describe("read the link " + p.string(), ec.value());
            return {};
        }
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    error = describe("follow the links of " + file.string(), ELOOP);
    return {};
}

std::string replaceFileText(const fs::path& file, const std::string& text) {
    std::string error;
    const fs::path target = followLinks(file, error);
    if (target.empty()) {
        return error;
    }
    int createError = 0;
    error = replaceByRename(target, text, createError);
    if (!error.empty() && folderTakesNoNewFiles(createError)) {
        const std::string inPlace = rewriteInPlace(target, text);
        error = inPlace.empty() ? std::string() : error + "; " + inPlace;
    }
    return error;
}

MovedAside moveAside(const fs::path& file) {
    MovedAside out;
    const fs::path source = followLinks(file, out.error);
    if (source.empty()) {
        return out;
    }
    for (int n = 0; n < 100; ++n) {
        fs::path to = source;
        to += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        if (renameNoReplace(source, to) == 0) {
            out.to = to;
            return out;
        }
        if (errno != EEXIST) {
            out.error = describe("rename " + source.string() + " to " + to.string(), errno);
            return out;
        }
    }
    out.error = describe("find a free name for " + source.string() + ".bad", EEXIST);
    return out;
}

}  // namespace qor::viewer
