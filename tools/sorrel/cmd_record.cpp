// sorrel record DIR --seconds N [--mode ID] [--device ID]: records from a
// camera through a pipeline with a record stage.
#include "recording_summary.h"
#include "tool_context.h"

#include <sorrel/sorrel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace qor::cli {

namespace {
// Runs with the process's own context from processContext, which also installs the Ctrl-C handler,
// then hands over to recordCamera, the form that takes a context of its own.
int runRecord(const std::vector<std::string>& args) {
    ToolContext ctx = processContext();
    return recordCamera(args, ctx);
}
}  // namespace

// commands.cpp declares this entry as extern recordCommand, so the name must keep the <id>Command
// form that command_list.h expects; parseOptions prints the help text verbatim for -h and --help.
extern const Command recordCommand = {
    "record", "record from a camera",
    "usage: sorrel record DIR --seconds N [--mode ID] [--device ID] [--emulated-camera]\n"
    "\n"
    "Records N seconds of the camera's frames (N x the mode's frame rate) into\n"
    "a new directory Rec_YYYYMMDD_HHMMSS under the existing directory DIR,\n"
    "showing the frames written so far, and prints that directory's path.\n"
    "Ctrl-C stops early; the frames written until then stay a playable\n"
    "recording. 'sorrel devices' lists the cameras.\n"
    "\n"
    "options:\n"
    "  --seconds N   length of the recording, 1-86400 seconds (required)\n"
    "  --mode ID     the camera's operating mode to record in (default: the\n"
    "                camera's current mode)\n"
    "  --device ID   the camera to record from (default 0)\n"
    "  --emulated-camera\n"
    "                record from the emulated camera of the library instead of\n"
    "                a connected one (development without a camera)\n"
    "  -h, --help    show this help\n",
    &runRecord};

namespace {
using Clock = std::chrono::steady_clock;

// Upper bound for --seconds, one day; prepare widens seconds to 64 bits before multiplying by the
// frame rate.
constexpr std::uint32_t kMaxSeconds = 86400;
// Sent as RecordStart::packing: with 30 frames per file, a 900-frame recording is spread over 30
// image files.
constexpr std::uint16_t kPacking = 30;  // frames per image file
// Progress is printed at most this often from the capture loop; on a non-terminal this gives about
// one "frames a/b" line per second.
constexpr auto kReportEvery = std::chrono::seconds(1);
// Only plain timeouts with no stage named count toward this; past it the loop gives up with a
// problem.
constexpr auto kStallLimit = std::chrono::seconds(5);
// The longest wait for a frame: a stop request is noticed within it.
constexpr auto kWaitStep = std::chrono::milliseconds(100);

// Progress on a terminal is a 30-character bar redrawn in place by the carriage return; otherwise
// it is one line per call. Example: written 45 of expected 90 gives filled = 30*45/90 = 15 '#' and
// 15 '.'. Clamping done to expected keeps kBar - filled from going negative, and expected 0 yields
// an empty bar instead of a division by zero.
void report(const ToolContext& ctx, std::uint64_t written, std::uint32_t expected) {
    if (ctx.tty) {
        constexpr int kBar = 30;
        const std::uint64_t done = std::min<std::uint64_t>(written, expected);
        const int filled = expected != 0 ? static_cast<int>(kBar * done / expected) : 0;
        std::fprintf(ctx.out, "\r[%s%s] %llu/%u frames ", std::string(filled, '#').c_str(),
                     std::string(kBar - filled, '.').c_str(), static_cast<unsigned long long>(written), expected);
    } else {
        std::fprintf(ctx.out, "frames %llu/%u\n", static_cast<unsigned long long>(written), expected);
    }
    // The terminal bar ends without a newline, so it is flushed to appear at once.
    std::fflush(ctx.out);
}

// Mode ids joined for the error message, e.g. modes 0, 2 and 5 give "0, 2, 5"; an empty list gives
// "".
std::string modeIds(const std::vector<ModeInfo>& modes) {
    std::string ids;
    for (const auto& m : modes) {
        ids += (ids.empty() ? "" : ", ") + std::to_string(m.id);
    }
    return ids;
}

// The checked command line; an unset mode means the camera keeps its current one.
struct Options {
    std::filesystem::path target;
    std::uint32_t seconds = 0;
    std::optional<std::uint8_t> mode;
    unsigned short device = 0;
    bool emulated = false;
};

// Reads the command line into `opt`; otherwise returns the exit status.
std::optional<int> parseOptions(const std::vector<std::string>& args, ToolContext& ctx, Options& opt) {
    const Command& cmd = recordCommand;
    std::string error;
    const auto parsed = parseArgs(args, {{"--seconds", true}, {"--mode", true}, {"--device", true}, {"--emulated-camera", false}}, error);
    if (!parsed) {
        return usageError(ctx, cmd, error);
    }
    // Help is honoured even when DIR or --seconds is missing, because it is checked before them;
    // only a malformed command line is reported first.
    if (parsed->help) {
        std::fputs(cmd.help, ctx.out);
        return kExitOk;
    }
    if (parsed->positional.size() != 1) {
        return usageError(ctx, cmd, parsed->positional.empty() ? "missing DIR" : "too many arguments");
    }
    if (!parsed->has("--seconds")) {
        return usageError(ctx, cmd, "--seconds is required");
    }
    const auto secs = parseUnsigned(parsed->options.at("--seconds"), kMaxSeconds);
    // parseUnsigned caps the value at kMaxSeconds; zero passes that check and is rejected here.
    if (!secs || *secs == 0) {
        return usageError(ctx, cmd, "--seconds must be a whole number from 1 to 86400");
    }
    opt.seconds = static_cast<std::uint32_t>(*secs);
    if (parsed->has("--mode")) {
        // The limit of 255 keeps the narrowing to uint8_t below from wrapping.
        const auto v = parseUnsigned(parsed->options.at("--mode"), 255);
        if (!v) {
            return usageError(ctx, cmd, "--mode must be a mode id from 0 to 255");
        }
        opt.mode = static_cast<std::uint8_t>(*v);
    }
    if (parsed->has("--device")) {
        const auto v = parseUnsigned(parsed->options.at("--device"), 65535);
        if (!v) {
            return usageError(ctx, cmd, "--device must be a camera id (see 'sorrel devices')");
        }
        opt.device = static_cast<unsigned short>(*v);
    }
    opt.emulated = parsed->has("--emulated-camera");
    opt.target = parsed->positional[0];
    // With an error_code, a path that cannot be examined counts as not a directory instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(opt.target, ec)) {
        return failure(ctx, cmd, opt.target.string() + " is not an existing directory");
    }
    return std::nullopt;
}

// Opens the camera into `pl` with the record stage and sets the mode;
// returns the frames to record, or the exit status in `status`.
std::uint32_t prepare(PlFw& pl, const Options& opt, const std::shared_ptr<RecordThread>& stage,
                      StageId<RecordThread>& stageId, ToolContext& ctx, int& status) {
    const Command& cmd = recordCommand;
    std::vector<ConnDevice> list;
    // NotAvailable is reported as no camera connected; every other non-Success result is reported
    // as an enumeration failure.
    Result r = pl.getCamDeviceList(list);
    if (r == NotAvailable) {
        status = failure(ctx, cmd, "no camera connected");
        return 0;
    }
    if (r != Success) {
        status = failure(ctx, cmd, "the cameras could not be enumerated: " + resultText(r));
        return 0;
    }
    // An id not in the enumerated list is a usage error (exit 2), not a failure.
    if (std::none_of(list.begin(), list.end(), [&](const ConnDevice& d) { return d.id == opt.device; })) {
        status = usageError(ctx, cmd, "no camera with id " + std::to_string(opt.device) + " (" +
                                          std::to_string(list.size()) + " connected, see 'sorrel devices')");
        return 0;
    }
    // wakeupPl runs only if addStage succeeded, and r keeps the first failing result, so the
    // message names that result.
    if ((r = addStage(pl, stage, stageId)) != Success || (r = pl.wakeupPl(opt.device, false, nullptr)) != Success) {
        status = failure(ctx, cmd, "camera " + std::to_string(opt.device) + " could not be opened: " + resultText(r));
        return 0;
    }
    std::vector<ModeInfo> modes;
    std::uint8_t current = 0;
    if ((r = get<CMD_MODE_LIST>(pl, modes)) != Success || (r = get<CMD_MODE>(pl, current)) != Success) {
        status = failure(ctx, cmd, "the camera's modes could not be read: " + resultText(r));
        return 0;
    }
    if (opt.mode) {
        if (std::none_of(modes.begin(), modes.end(), [&](const ModeInfo& m) { return m.id == *opt.mode; })) {
            status = usageError(ctx, cmd, "mode " + std::to_string(*opt.mode) +
                                              " is not a mode of this camera (modes: " + modeIds(modes) + ")");
            return 0;
        }
        // The mode is set only when it differs from the current one; an equal mode skips the call.
        if (*opt.mode != current && (r = set<CMD_MODE>(pl, *opt.mode)) != Success) {
            status = failure(ctx, cmd, "mode " + std::to_string(*opt.mode) + " could not be set: " + resultText(r));
            return 0;
        }
        current = *opt.mode;
    }
    const auto mode = std::find_if(modes.begin(), modes.end(), [&](const ModeInfo& m) { return m.id == current; });
    // The return value is 0 only on error, because success is raised to at least 1. fps is in
    // hundredths: 10 s at fps 3000 gives 10*3000/100 = 300 frames, and 1 s at fps 50 gives 0,
    // which becomes 1.
    if (mode == modes.end() || mode->fps == 0) {
        status = failure(ctx, cmd, "the camera reports no frame rate for mode " + std::to_string(current));
        return 0;
    }
    // fps is in 0.01 frame/s; at least one frame.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{opt.seconds} * mode->fps / 100));
}

}  // namespace

// The command parses its options, builds the pipeline, prepares the camera and record stage, and
// starts the recording before capture. It then pumps frames until the stage completes, a stop is
// requested or a problem appears. Finally it tears down and reads the recording back from disk to
// report the count and choose the exit status.
int recordCamera(const std::vector<std::string>& args, ToolContext& ctx) {
    const Command& cmd = recordCommand;
    Options opt;
    if (const auto status = parseOptions(args, ctx, opt)) {
        return *status;
    }
    // Selected before the pipeline exists: its camera is created with it.
    std::optional<EmulatedCamera> emulated;
    // Declared before pl, so the emulated camera is destroyed only after the pipeline.
    if (opt.emulated) {
        emulated.emplace();
    }
    Result r = Failed;
    // r starts as Failed, and the constructor reports its result through it.
    PlFw pl(CameraType::Usb, nullptr, r);
    if (r != Success) {
        return failure(ctx, cmd, "the camera pipeline could not be created: " + resultText(r));
    }
    auto stage = std::make_shared<RecordThread>();
    StageId<RecordThread> stageId;
    int status = kExitOk;
    // An expected count of 0 means prepare failed and has already left the exit code in status.
    const std::uint32_t expected = prepare(pl, opt, stage, stageId, ctx, status);
    if (expected == 0) {
        return status;
    }
    RecordStart start;
    start.target = opt.target;
    start.frames = expected;
    start.packing = kPacking;
    // The record stage is armed before startCapture; if capture then fails, the Stop below closes
    // the files it opened.
    if ((r = notify(pl, stageId, RecordThread::Start{start})) != Success) {
        std::string why = "the recording could not be started: " + resultText(r);
        if (r == Full) {
            why += ", not enough free disk space";
        }
        return failure(ctx, cmd, why);
    }
    if ((r = pl.startCapture()) != Success) {
        notify(pl, stageId, RecordThread::Stop{});
        return failure(ctx, cmd, "capture could not start: " + resultText(r));
    }

    // Frames reach the application after the record stage, so those that
    // arrive while recording are the ones written.
    std::uint64_t arrived = 0;
    bool complete = false;
    bool interrupted = false;
    const auto started = Clock::now();
    auto lastReport = started;
    auto lastFrame = started;
    std::string problem;
    FrameLease frame;
    // The loop ends on completion, a problem, or a stop request; each pl.next waits at most
    // kWaitStep, so Ctrl-C is noticed within about 100 ms.
    while (!complete && problem.empty()) {
        if (ctx.stopRequested()) {
            interrupted = true;
            break;
        }
        unsigned short proc = 0;
        r = pl.next(frame, proc, kWaitStep);
        const auto now = Clock::now();
        if (r == Success) {
            ++arrived;
            lastFrame = now;
            // The lease is released at once; only the count is kept.
            frame.reset();
        } else if (r == EndOfData && proc == stageId.id) {
            complete = true;  // the recording holds every frame asked for
        } else if (r != Timeout || proc != kNoStage) {
            problem = (proc == stageId.id ? "recording failed: " : "stage " + std::to_string(proc) + " reported ") +
                      resultText(r);
        } else if (now - lastFrame > kStallLimit) {
            problem = "no frame from the camera for 5 s";
        }
        if (now - lastReport >= kReportEvery) {
            report(ctx, std::min<std::uint64_t>(arrived, expected), expected);
            lastReport = now;
        }
    }
    // Teardown runs Stop, then stopCapture, and the stage's directory is taken before shutdownPl.
    notify(pl, stageId, RecordThread::Stop{});  // closes the files (no-op when complete)
    pl.stopCapture();
    const std::filesystem::path dir = stage->recordDirectory();
    pl.shutdownPl();

    // What is on disk, as a player will see it.
    RecordingSummary summary;
    std::string error;
    // When the recording is readable, the count comes from the recording on disk; otherwise it
    // comes from the frames that passed the stage, clamped to expected.
    const bool readable = !dir.empty() && readSummary(dir, summary, error);
    const std::uint64_t written = readable ? summary.frames : std::min<std::uint64_t>(arrived, expected);
    report(ctx, written, expected);
    if (ctx.tty) {
        std::fputc('\n', ctx.out);
    }
    const double secs = std::chrono::duration<double>(Clock::now() - started).count();
    // The word chosen is Complete before Interrupted; a loop ended by a problem prints Stopped.
    std::fprintf(ctx.out, "%s: %llu of %u frames in %.2f s\n",
                 complete ? "Complete" : interrupted ? "Interrupted" : "Stopped",
                 static_cast<unsigned long long>(written), expected, secs);
    std::error_code ec;
    if (!dir.empty()) {
        std::fprintf(ctx.out, "%s\n", std::filesystem::absolute(dir, ec).c_str());
    }
    std::fflush(ctx.out);
    // Exit priority: a problem gives 1; unreadable after Ctrl-C gives 130 with a message;
    // otherwise unreadable gives 1; a readable recording gives 130 if interrupted, else 0.
    if (!problem.empty()) {
        return failure(ctx, cmd, problem);
    }
    if (!readable && interrupted) {
        failure(ctx, cmd, "interrupted before a frame was written");
        return kExitInterrupted;
    }
    if (!readable) {
        return failure(ctx, cmd, "the recording is not readable: " + error);
    }
    return interrupted ? kExitInterrupted : kExitOk;
}

}  // namespace qor::cli
