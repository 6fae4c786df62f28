// What a camera command runs with: its output streams and the user's stop
// request. The tool passes the process's own; tests pass memory streams, so
// the same code runs against an emulated camera.
#pragma once

#include "args.h"
#include "command.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace qor::cli {

struct ToolContext {
    std::FILE* out = stdout;                   // results and progress
    std::FILE* err = stderr;                   // the command's one-line errors
    bool tty = false;                          // progress redraws one line in place
    const std::atomic<bool>* stop = nullptr;   // becomes true when the user asks to stop

    bool stopRequested() const { return stop != nullptr && stop->load(); }
};

// Set by SIGINT/SIGTERM once processContext() ran (lock-free, so the
// handler may store to it).
inline std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

inline void onStopSignal(int) { gStopRequested.store(true); }

// The context of the running tool: standard streams, Ctrl-C as the stop
// request.
inline ToolContext processContext() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    ToolContext ctx;
    ctx.tty = isatty(fileno(stdout)) != 0;
    ctx.stop = &gStopRequested;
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
