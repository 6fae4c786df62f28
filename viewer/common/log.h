// The viewer's error log: standard error, one report per failure, in the
// format of the library's own reports (see sorrel_common/error_log.h).
#pragma once

#include <sorrel_common/error_log.h>

// Reports under the name of the enclosing function.
#define VIEWER_LOG(...) ::qor::common::logError(__func__, __LINE__, __VA_ARGS__)
// Reports under an explicit name, where the report must carry the name of an
// operation other than the C++ function that writes it.
#define VIEWER_LOG_AS(name, ...) ::qor::common::logError(name, __LINE__, __VA_ARGS__)
