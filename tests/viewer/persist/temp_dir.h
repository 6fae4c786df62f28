// A directory of its own for one test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace qor::viewer::test {

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, which is why it is handed the string's
        // writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "viewer-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        // dir takes the name as mkdtemp filled it in.
        dir = pattern;
    }
    ~TempDir() {
        // Every filesystem call below reports through ec, so the destructor never throws.
        std::error_code ec;
        // Directories a test made unreadable must be opened again to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 dir, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) {
                // Adding owner read, write and search lets remove_all list a directory and unlink
                // its entries.
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::remove_all(dir, ec);
    }
    // Not copyable, so only one object removes the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return dir / name; }

private:
    std::filesystem::path dir;
};

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    // Binary and truncating, so the file holds exactly the given bytes with no newline
    // translation.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qor::viewer::test
