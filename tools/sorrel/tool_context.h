// What a camera command runs with: its output streams, the user's stop
// request and the sysfs view it reads USB paths from. The tool passes the
// process's own; tests pass memory streams and a fake sysfs, so the same
// code runs against an emulated camera.
#pragma once

#include "args.h"
#include "command.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qor::cli {

// The few sysfs reads the tool makes itself (the camera library does the rest).
class SysfsView {
public:
    virtual ~SysfsView() = default;
    // Entry names of a directory; false when it cannot be read.
    virtual bool listDir(const std::string& path, std::vector<std::string>& names) = 0;
    // Whole content of a file; false when it cannot be read.
    virtual bool readFile(const std::string& path, std::string& content) = 0;
    // The path with every symbolic link resolved; false when it does not exist.
    virtual bool realPath(const std::string& path, std::string& resolved) = 0;
};

// The machine's own /sys.
class RealSysfs final : public SysfsView {
public:
    bool listDir(const std::string& path, std::vector<std::string>& names) override {
        names.clear();
        std::error_code ec;
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            names.push_back(it->path().filename().string());
        }
        return !ec;
    }
    bool readFile(const std::string& path, std::string& content) override {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            return false;
        }
        content.clear();
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
            content.append(buf, n);
        }
        const bool ok = std::ferror(f) == 0;
        std::fclose(f);
        return ok;
    }
    bool realPath(const std::string& path, std::string& resolved) override {
        std::error_code ec;
        resolved = std::filesystem::canonical(path, ec).string();
        return !ec;
    }
};

struct ToolContext {
    std::FILE* out = stdout;                   // results and progress
    std::FILE* err = stderr;                   // the command's one-line errors
    bool tty = false;                          // progress redraws one line in place
    const std::atomic<bool>* stop = nullptr;   // becomes true when the user asks to stop
    SysfsView* sysfs = nullptr;                // USB paths are read here; null: not shown
    std::string videoClass = "/sys/class/video4linux";

    bool stopRequested() const { return stop != nullptr && stop->load(); }
};

// Set by SIGINT/SIGTERM once processContext() ran (lock-free, so the
// handler may store to it).
inline std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

inline void onStopSignal(int) { gStopRequested.store(true); }

// The context of the running tool: standard streams, Ctrl-C as the stop
// request, the real sysfs.
inline ToolContext processContext() {
    static RealSysfs sysfs;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    ToolContext ctx;
    ctx.tty = isatty(fileno(stdout)) != 0;
    ctx.stop = &gStopRequested;
    ctx.sysfs = &sysfs;
    return ctx;
}

// "sorrel <cmd>: <message>" and a hint to --help; returns kExitUsage.
inline int usageError(const ToolContext& ctx, const Command& cmd, const std::string& message) {
    std::fprintf(ctx.err, "sorrel %s: %s (see 'sorrel %s --help')\n", cmd.name, message.c_str(), cmd.name);
    return kExitUsage;
}

// "sorrel <cmd>: <message>"; returns kExitFailure.
inline int failure(const ToolContext& ctx, const Command& cmd, const std::string& message) {
    std::fprintf(ctx.err, "sorrel %s: %s\n", cmd.name, message.c_str());
    return kExitFailure;
}

// Exit status after the user stopped a command with Ctrl-C (128 + SIGINT).
inline constexpr int kExitInterrupted = 130;

// The camera commands with an explicit context (the registered entries run
// them with processContext()).
int listDevices(const std::vector<std::string>& args, ToolContext& ctx);
int recordCamera(const std::vector<std::string>& args, ToolContext& ctx);

}  // namespace qor::cli
