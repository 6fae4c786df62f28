/*
 * Checks an export makes before it writes: that the target is a directory, that the estimated
 * bytes fit with kSpareBytes to spare, and a local-time name for the output. Each function logs
 * its own failure under the caller's `who`.
 */
#include "persist/output_target.h"

#include "common/log.h"

#include <sorrel/types.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

int checkTargetDirectory(const fs::path& target, const char* who) {
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    // Tested before `ec`, because a missing path also sets `ec` and must still give NotAvailable
    // rather than Failed.
    if (st.type() == fs::file_type::not_found) {
        VIEWER_LOG_AS(who, "%s is not exists\n", target.c_str());
        return NotAvailable;
    }
    if (ec) {
        VIEWER_LOG_AS(who, "status(%s) failed : %s\n", target.c_str(), ec.message().c_str());
        return Failed;
    }
    if (st.type() != fs::file_type::directory) {
        VIEWER_LOG_AS(who, "%s is not directory\n", target.c_str());
        return NotAvailable;
    }
    return Success;
}

int checkFreeSpace(std::uint64_t available, std::uint64_t sum, const char* who) {
    const unsigned long long avail = available;
    const unsigned long long need = sum;
    if (available < sum) {
        VIEWER_LOG_AS(who, "insufficient disk space : available = %llu sum = %llu\n", avail, need);
        return Full;
    }
    // The earlier test keeps this subtraction from wrapping. Example: 1,500,000,000 available and
    // 600,000,000 needed leaves 900,000,000, which is not above kSpareBytes, so the result is
    // Full.
    if (available - sum <= kSpareBytes) {
        VIEWER_LOG_AS(who, "disk space is under limit size : available = %llu sum = %llu\n", avail, need);
        return Full;
    }
    return Success;
}

std::string localTimeName(std::time_t when, const char* pattern, const char* who) {
    std::tm local{};
    char name[64];
    if (::localtime_r(&when, &local) == nullptr || std::strftime(name, sizeof name, pattern, &local) == 0) {
        VIEWER_LOG_AS(who, "localtime_r failed : %s\n", std::strerror(errno));
        return {};
    }
    return name;
}

}  // namespace qor::viewer
