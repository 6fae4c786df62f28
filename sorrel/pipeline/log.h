// The library's error log: standard error, one report per failure (see
// sorrel_common/error_log.h for the format).
#pragma once

#include <sorrel_common/error_log.h>

namespace qor {

using common::logError;

}  // namespace qor

// Logs a report under the name of the enclosing function.
#define SORREL_LOG(...) ::qor::logError(__func__, __LINE__, __VA_ARGS__)
