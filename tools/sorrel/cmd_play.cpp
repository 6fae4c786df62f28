// sorrel play REC [--speed STEP] [--seek FRAME]: plays a recording through a
// playback pipeline and reports what arrives.
#include "args.h"
#include "command.h"

#include <sorrel/sorrel.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

namespace qor::cli {

namespace {
int runPlay(const std::vector<std::string>& args);
}

extern const Command playCommand = {
    "play", "play a recording through a pipeline",
    "usage: sorrel play REC [--speed STEP] [--seek FRAME]\n"
    "\n"
    "Plays the recording directory REC through a playback pipeline at its\n"
    "recorded rate and prints, once a second, the frames received, the\n"
    "measured frame rate, the frames marked in frm_err (dropped or seeked)\n"
    "and the position; a progress bar when the output is a terminal. Ends\n"
    "with a summary at the end of the recording (Ctrl-C stops early).\n"
    "\n"
    "options:\n"
    "  --speed STEP   -3 to 3: 1, 2 or 3 play 2, 3 or 4 times faster, -1, -2 or -3\n"
    "                 2, 3 or 4 times slower (default 0; the rate must stay\n"
    "                 within 10-120 fps)\n"
    "  --seek FRAME   start at this frame (0-based; the first frame is shown\n"
    "                 before the jump)\n"
    "  -h, --help     show this help\n",
    &runPlay};

namespace {
using Clock = std::chrono::steady_clock;

// Set only by the signal handler and polled by the play loop. sig_atomic_t with volatile is the
// type a handler may write.
volatile std::sig_atomic_t interrupted = 0;

void onSignal(int) { interrupted = 1; }

constexpr auto kReportEvery = std::chrono::seconds(1);
constexpr auto kStallLimit = std::chrono::seconds(5);
// The longest wait for a frame: Ctrl-C is noticed within it.
constexpr auto kWaitStep = std::chrono::milliseconds(100);

// Running totals for the whole playback. `position` holds the play time of the last frame
// received, with its total preset to the recording's frame count.
struct Counters {
    std::uint64_t frames = 0;
    std::uint64_t marked = 0;
    PlayBack::PlayTime position;
};

// A frame counts as marked when any of its planes has the lost bit set in frm_err; each frame is
// counted at most once.
bool isMarked(const FrameData& f) {
    for (const auto& plane : f.img) {
        if ((plane.info.frm_err & kFrmErrLost) != 0) {
            return true;
        }
    }
    return false;
}

void report(const Counters& c, double rate, bool tty) {
    if (tty) {
        constexpr int kBar = 30;
        // Example: with 300 frames and current 150, 30 * 150 / 300 gives 15 '#' and 15 '.'. The
        // product is taken in 64 bits, so 30 * current cannot overflow. A total of 0 gives an
        // empty bar.
        const int filled =
            c.position.total != 0 ? static_cast<int>(std::uint64_t{kBar} * c.position.current / c.position.total) : 0;
        // The leading \r rewrites the same terminal line on every report. The final newline is
        // printed after the loop.
        std::printf("\r[%s%s] %u/%u  frames %llu  %.1f fps  marked %llu ", std::string(filled, '#').c_str(),
                    std::string(kBar - filled, '.').c_str(), c.position.current, c.position.total,
                    static_cast<unsigned long long>(c.frames), rate, static_cast<unsigned long long>(c.marked));
    } else {
        std::printf("frames %llu  rate %.1f fps  marked %llu  position %u/%u\n",
                    static_cast<unsigned long long>(c.frames), rate, static_cast<unsigned long long>(c.marked),
                    c.position.current, c.position.total);
    }
    // Flushing is needed because the terminal line has no newline to trigger it.
    std::fflush(stdout);
}

// Applies a speed step: repeated one-step changes.
Result applySpeed(PlFw& pl, int step) {
    // Example: step -2 sends CMD_PLAY_SLOW twice. It stops at the first refusal, leaving the steps
    // already applied in place.
    for (int i = 0; i < (step < 0 ? -step : step); ++i) {
        const Result r = step > 0 ? set<CMD_PLAY_FAST>(pl) : set<CMD_PLAY_SLOW>(pl);
        if (r != Success) {
            return r;
        }
    }
    return Success;
}

int runPlay(const std::vector<std::string>& args) {
    const Command& cmd = playCommand;
    std::string error;
    const auto parsed = parseArgs(args, {{"--speed", true}, {"--seek", true}}, error);
    if (!parsed) {
        return usageError(cmd, error);
    }
    if (parsed->help) {
        return printHelp(cmd);
    }
    if (parsed->positional.size() != 1) {
        return usageError(cmd, parsed->positional.empty() ? "missing REC" : "too many arguments");
    }
    int speed = 0;
    if (parsed->has("--speed")) {
        const auto v = parseSigned(parsed->options.at("--speed"), -3, 3);
        if (!v) {
            return usageError(cmd, "--speed must be a whole number from -3 to 3");
        }
        speed = static_cast<int>(*v);
    }
    std::optional<std::uint32_t> seekTo;
    if (parsed->has("--seek")) {
        const auto v = parseUnsigned(parsed->options.at("--seek"), UINT32_MAX);
        if (!v) {
            return usageError(cmd, "--seek must be a frame number");
        }
        seekTo = static_cast<std::uint32_t>(*v);
    }
    const std::filesystem::path rec = parsed->positional[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(rec, ec)) {
        return failure(cmd, rec.string() + " is not a directory");
    }

    const PlayBack::ConfigParam cfg{rec};
    Result r = Failed;
    PlFw pl(CameraType::Playback, &cfg, r);
    if (r != Success || (r = pl.wakeupPl(0, false, nullptr)) != Success) {
        return failure(cmd, "the playback pipeline could not be started: " + resultText(r));
    }
    std::filesystem::path target;
    PlayBack::PlayTime length;
    if (get<CMD_PLAY_TARGET>(pl, target) != Success || target.empty() ||
        get<CMD_PLAY_TIME>(pl, length) != Success) {
        return failure(cmd, rec.string() + " is not a readable recording");
    }
    if (seekTo && *seekTo >= length.total) {
        return usageError(cmd, "--seek must be below the frame count (" + std::to_string(length.total) + ")");
    }
    // Speed and seek are applied only after capture has started. Here the seek is made without
    // pausing, so playback goes on from the new position.
    if ((r = pl.startCapture()) != Success) {
        return failure(cmd, "playback could not start: " + resultText(r));
    }
    if ((r = applySpeed(pl, speed)) != Success) {
        return failure(cmd, "speed step " + std::to_string(speed) + " is not available: the rate would leave 10-120 fps");
    }
    if (seekTo) {
        const PlayBack::PlayTime to{length.total, *seekTo};
        if ((r = set<CMD_PLAY_TIME>(pl, to)) != Success) {
            return failure(cmd, "seek failed: " + resultText(r));
        }
    }

    // From here on, Ctrl-C and SIGTERM only set the flag, so the loop ends normally and the
    // pipeline is still stopped and shut down.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const bool tty = isatty(STDOUT_FILENO) != 0;
    Counters total;
    total.position.total = length.total;
    std::uint64_t framesAtReport = 0;
    const auto started = Clock::now();
    auto lastReport = started;
    auto lastFrame = started;
    bool ended = false;
    int status = kExitOk;
    // The lease is released with reset() right after its fields are read, so the frame is not held
    // while waiting for the next one.
    FrameLease frame;
    while (!interrupted && !ended) {
        unsigned short proc = 0;
        r = pl.next(frame, proc, kWaitStep);
        const auto now = Clock::now();
        if (r == Success) {
            ++total.frames;
            total.marked += isMarked(*frame) ? 1 : 0;
            total.position = frame->play_time;
            lastFrame = now;
            frame.reset();
        } else if (r == EndOfData && proc == 0) {
            ended = true;  // every frame of the recording has come out of the pipeline
        } else if (r != Timeout || proc != kNoStage) {
            std::fprintf(stderr, "%ssorrel play: stage %u reported %s\n", tty ? "\n" : "", proc, resultText(r).c_str());
            status = kExitFailure;
            break;
        } else if (now - lastFrame > kStallLimit) {
            std::fprintf(stderr, "%ssorrel play: no frame for %lld s\n", tty ? "\n" : "",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kStallLimit).count()));
            status = kExitFailure;
            break;
        }
        // This is checked on every pass, including timeouts, so reports keep coming while frames
        // are slow. The rate divides the frames since the last report by the time actually passed,
        // which can be a little over one second.
        if (now - lastReport >= kReportEvery) {
            const double secs = std::chrono::duration<double>(now - lastReport).count();
            report(total, (total.frames - framesAtReport) / secs, tty);
            framesAtReport = total.frames;
            lastReport = now;
        }
    }
    pl.stopCapture();
    pl.shutdownPl();

    // The overall rate covers the whole run, including startup waits and any stall before the
    // stop.
    const double secs = std::chrono::duration<double>(Clock::now() - started).count();
    if (tty) {
        std::printf("\n");
    }
    std::printf("%s: %llu frames in %.2f s (%.1f fps), %llu marked in frm_err, %u frames in the recording\n",
                ended ? "End of data" : interrupted ? "Interrupted" : "Stopped",
                static_cast<unsigned long long>(total.frames), secs, secs > 0 ? total.frames / secs : 0.0,
                static_cast<unsigned long long>(total.marked), length.total);
    // Returns 130 after either SIGINT or SIGTERM, even if a failure was also recorded.
    if (interrupted) {
        return 130;
    }
    return status;
}
}  // namespace

}  // namespace qor::cli
