// The error log of every deliverable: standard error, one report per failure.
//
// A report is written in two writes, the prefix "[ERR][<function>:<line>] "
// and then the message (which normally ends in a line feed). Both writes are
// made under the stream lock, so reports from concurrent threads never
// interleave.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace qor::common {

inline void vlogError(const char* func, int line, const char* fmt, va_list args) {
    flockfile(stderr);
    std::fprintf(stderr, "[ERR][%s:%d] ", func, line);
    std::vfprintf(stderr, fmt, args);
    funlockfile(stderr);
}

__attribute__((format(printf, 3, 4))) inline void logError(const char* func, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vlogError(func, line, fmt, args);
    va_end(args);
}

}  // namespace qor::common
