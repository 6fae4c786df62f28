// The Smoothing library's error log: standard error, one report per failure
// (see sorrel_common/error_log.h for the format).
#pragma once

#include <sorrel_common/error_log.h>

namespace qor::smoothing {

using common::logError;

}  // namespace qor::smoothing

// Logs a report under the name of the enclosing function.
#define SMOOTHING_LOG(...) ::qor::smoothing::logError(__func__, __LINE__, __VA_ARGS__)
