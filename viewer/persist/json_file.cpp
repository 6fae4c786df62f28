// Reading and replacing the viewer's JSON files.
#include "persist/json_file.h"

#include <sorrel_common/json_depth.h>

#include <boost/property_tree/json_parser.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qor::viewer {

namespace {

// Writes all of `data`, resuming after interruptions and partial writes.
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

// Creates a file that did not exist beside `file` ("<name>.<pid>.<n>.tmp"),
// never following a link that someone placed under that name.
int createTemporary(const std::filesystem::path& file, std::filesystem::path& tmp) {
    for (int n = 0; n < 100; ++n) {
        tmp = file;
        tmp += "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
        int fd = -1;
        do {
            fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

bool readJsonFile(const std::filesystem::path& file, JsonTree& tree) {
    try {
        std::ifstream in(file, std::ios::in | std::ios::binary);
        if (!in) {
            return false;
        }
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad() || !qor::common::jsonDepthWithin(text)) {
            return false;
        }
        std::istringstream parse(text);
        boost::property_tree::read_json(parse, tree);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeJsonFile(const std::filesystem::path& file, const JsonTree& tree) {
    try {
        std::ofstream out(file, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        boost::property_tree::write_json(out, tree, true);
        out.close();
        return static_cast<bool>(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool replaceJsonFile(const std::filesystem::path& file, const JsonTree& tree) {
    std::string text;
    try {
        std::ostringstream out;
        boost::property_tree::write_json(out, tree, true);
        text = std::move(out).str();
    } catch (const std::exception&) {
        return false;
    }

    std::filesystem::path tmp;
    const int fd = createTemporary(file, tmp);
    if (fd < 0) {
        return false;
    }
    // A file that is replaced keeps its permissions.
    struct stat old {};
    bool ok = ::stat(file.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd, text) && syncFile(fd);
    // close is not retried: on Linux the descriptor is gone even after EINTR.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
    }
    return ok;
}

}  // namespace qor::viewer
