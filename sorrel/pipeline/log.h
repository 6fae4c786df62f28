// The library's error log: one report per failure, to the application's log
// sink or, by default, to standard error (see <sorrel/log.h> and
// sorrel_common/error_log.h for the format).
#pragma once

namespace qor {

// Reports one failure under the name of `func` at source line `line`.
__attribute__((format(printf, 3, 4))) void logError(const char* func, int line, const char* fmt, ...);

}  // namespace qor

// Logs a report under the name of the enclosing function.
#define SORREL_LOG(...) ::qor::logError(__func__, __LINE__, __VA_ARGS__)
