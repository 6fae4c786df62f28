// The checks every export of the viewer (snapshots, pictures) makes on its
// target folder before it writes: that the folder is there, and that the
// files leave enough room on its volume.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace qor::viewer {

// Bytes to keep free on the target's volume beyond the estimate of what
// is written: the export is refused unless more than this would remain.
inline constexpr std::uint64_t kSpareBytes = 999999999;

// Success when `target` is a directory; NotAvailable (7) when it does not
// exist ("%s is not exists") or is no directory ("%s is not directory");
// Failed (12) when it cannot be looked at. Failures are logged under `who`.
int checkTargetDirectory(const std::filesystem::path& target, const char* who);

// Success when `available` bytes hold `sum` bytes and leave more than
// kSpareBytes; otherwise Full (10), logged under `who` ("insufficient disk
// space : ..." or "disk space is under limit size : ...").
int checkFreeSpace(std::uint64_t available, std::uint64_t sum, const char* who);

// The name of an output made at `when`: `pattern` (strftime, such as
// "Snapshot_%Y%m%d_%H%M%S") in local time. Empty, logged under `who`, when
// the time cannot be converted.
std::string localTimeName(std::time_t when, const char* pattern, const char* who);

}  // namespace qor::viewer
