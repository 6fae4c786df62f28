// The library's error log and the application's sink for it.
#include "pipeline/log.h"

#include <sorrel/log.h>

#include <sorrel_common/error_log.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace qor {

namespace {

// The installed sink; null: standard error. A report takes a shared owner
// of the sink and calls it outside the lock, so a sink may log through the
// library itself and may be replaced while it runs.
struct SinkSlot {
    std::mutex mtx;
    std::shared_ptr<const LogSink> sink;
};

SinkSlot& slot() {
    static SinkSlot s;  // built on first use: reports may come from static initialisation
    return s;
}

std::shared_ptr<const LogSink> currentSink() {
    SinkSlot& s = slot();
    std::lock_guard lock(s.mtx);
    return s.sink;
}

// "[ERR][func:line] " followed by the formatted message.
std::string formatLine(const char* func, int line, const char* fmt, va_list args) {
    std::string text = "[ERR][" + std::string(func) + ":" + std::to_string(line) + "] ";
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (n > 0) {
        const std::size_t prefix = text.size();
        text.resize(prefix + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data() + prefix, static_cast<std::size_t>(n) + 1, fmt, args);
        text.resize(prefix + static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

void setLogSink(LogSink sink) {
    std::shared_ptr<const LogSink> next;
    if (sink) {
        next = std::make_shared<const LogSink>(std::move(sink));
    }
    SinkSlot& s = slot();
    std::lock_guard lock(s.mtx);
    s.sink.swap(next);
    // The previous sink is released here, or by a report still running it.
}

void logError(const char* func, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::shared_ptr<const LogSink> sink = currentSink();
    if (!sink) {
        common::vlogError(func, line, fmt, args);
        va_end(args);
        return;
    }
    try {
        const std::string text = formatLine(func, line, fmt, args);
        (*sink)(LogLevel::Error, text.c_str());
    } catch (...) {
        // Nothing may leave the library through its log; the line is lost.
    }
    va_end(args);
}

}  // namespace qor
