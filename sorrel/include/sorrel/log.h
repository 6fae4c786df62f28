// Where the library's log lines go.
//
// The library reports every failure it meets as one line: the prefix
// "[ERR][<function>:<line>] " and a message that normally ends in a line
// feed. By default the line goes to standard error. An application that
// keeps a log of its own installs a sink and receives the lines instead.
#pragma once

#include <sorrel/export.h>

#include <cstdint>
#include <functional>

namespace qor {

// How serious a log line is. Every line the library writes is an error
// report; other levels may be added later.
enum class LogLevel : std::int32_t {
    Error = 0,
};

// Receives one complete line, prefix included, exactly as it would have
// been written to standard error. The text is valid during the call only.
// Called on whichever thread reports (the application's, a stage worker,
// the camera's threads), possibly on several at once: a sink must be
// thread-safe. It may be called while that thread holds locks of the
// library, so it must not wait for anything that itself waits for the
// library (a language binding that takes its interpreter lock here releases
// that lock around its calls into the library). It must not throw; an
// exception is caught and the line lost.
using LogSink = std::function<void(LogLevel level, const char* line)>;

// Installs `sink` for every later line; an empty function restores standard
// error. Thread-safe. A line being reported while the sink is replaced may
// still reach the previous sink, which is kept alive until that call ends.
SORREL_API void setLogSink(LogSink sink);

}  // namespace qor
