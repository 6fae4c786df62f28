// The Smoothing library's error log: standard error, one report per failure.
//
// A report is written in two writes, the prefix "[ERR][<function>:<line>] "
// and then the message (normally ending in a line feed), both under the
// stream lock so that reports from concurrent threads never interleave.
#pragma once

namespace qor::smoothing {

void logError(const char* func, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace qor::smoothing

// Logs a report under the name of the enclosing function.
#define SMOOTHING_LOG(...) ::qor::smoothing::logError(__func__, __LINE__, __VA_ARGS__)
