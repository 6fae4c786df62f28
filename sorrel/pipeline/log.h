// The library's error log: standard error, one report per failure.
//
// A report is written in two writes, the prefix "[ERR][<function>:<line>] "
// and then the message (which normally ends in a line feed). Both writes are
// made under the stream lock, so reports from concurrent threads never
// interleave.
#pragma once

namespace qor {

void logError(const char* func, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace qor

// Logs a report under the name of the enclosing function.
#define SORREL_LOG(...) ::qor::logError(__func__, __LINE__, __VA_ARGS__)
