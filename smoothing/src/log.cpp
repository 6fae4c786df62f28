/*
 * Writes one error report to standard error: an "[ERR][function:line]" prefix, then the
 * printf-style message.
 */
#include "log.h"

#include <cstdarg>
#include <cstdio>

namespace qor::smoothing {

void logError(const char* func, int line, const char* fmt, ...) {
    // The stream lock keeps each report's prefix and message together when several threads log at
    // once.
    flockfile(stderr);
    std::fprintf(stderr, "[ERR][%s:%d] ", func, line);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    funlockfile(stderr);
}

}  // namespace qor::smoothing
