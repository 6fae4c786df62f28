// A file descriptor with whole-buffer reads and writes, retried on EINTR and
// on short transfers. Used for the image files of a recording.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qor {

class RawFile {
public:
    RawFile() = default;
    ~RawFile();

    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens for reading. False (errno set) on failure.
    bool openRead(const std::filesystem::path& path);
    // Creates or truncates for writing. False (errno set) on failure.
    bool openWrite(const std::filesystem::path& path);
    // Closes; false when close reported an error (the descriptor is gone anyway).
    bool close();
    bool isOpen() const { return fd >= 0; }

    // Writes all bytes of `iov` (gathered from several buffers) with as few
    // calls as the kernel allows. False (errno set, e.g. ENOSPC or EFBIG)
    // when not all could be written; what was written stays in the file.
    // `iov` is consumed.
    bool writeAll(iovec* iov, int count);
    // Reads exactly the bytes of `iov` (gathered into several buffers) from
    // the current position. False on an error or at the end of the file.
    bool readAll(iovec* iov, int count);
    // Moves the position to `offset` bytes from the start.
    bool seek(std::uint64_t offset);

private:
    int fd = -1;
};

}  // namespace qor
