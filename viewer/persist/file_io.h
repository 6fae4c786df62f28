// Reading, writing and setting aside the user's files (settings, fonts) so
// that their content survives and odd files never stop the viewer: reads
// are bounded and say why they failed, symbolic links keep pointing at the
// file they name, a folder that takes no new files still gets its file
// rewritten, and a file that must not be overwritten is moved aside rather
// than lost.
//
// Errors are returned as text naming the step, the path and the system's
// reason, for the caller to log and show; nothing is logged here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qor::viewer {

// What reading a whole file came to.
struct FileRead {
    bool ok = false;
    bool missing = false;  // there is no such file (ENOENT)
    std::string problem;   // why a file that is there was not read
};

// Reads all of `file` (links followed) into `data` when it is a regular
// file of at most `maxBytes` bytes; otherwise `data` is empty and the
// result says why ("not a regular file", "cannot open: ...", "larger than
// N bytes").
FileRead readWholeFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& data);

// `file` with the symbolic links of its last component followed (a relative
// link is taken from the link's folder): the file a write must change. The
// path itself when it is no link or does not exist; a link to a missing
// file gives the missing file. Empty, with `error` set, after 40 links (a
// loop) or when a link cannot be read.
std::filesystem::path followLinks(const std::filesystem::path& file, std::string& error);

// Replaces the content of `file` (the file its links name) by `text`. The
// text goes to a new temporary file in the same folder, is flushed to disk
// and renamed over the file, so a failure leaves the old file as it was and
// the file keeps its permissions. Where the folder takes no new files (its
// permissions, a read-only bind mount of the folder) the file itself is
// rewritten in place instead. Empty on success; otherwise why it failed
// ("rename /a/x.tmp to /a/x: Permission denied (errno 13)").
std::string replaceFileText(const std::filesystem::path& file, const std::string& text);

// A file moved out of the way (see moveAside).
struct MovedAside {
    std::filesystem::path to;  // where it is now; empty when it was not moved
    std::string error;         // why it could not be moved
};

// Renames `file` (the file its links name) to "<name>.bad", or to
// "<name>.bad.1" ... "<name>.bad.99" when that name is taken; a file that
// exists is never replaced.
MovedAside moveAside(const std::filesystem::path& file);

}  // namespace qor::viewer
