// sorrel export REC --frame N --out DIR [--csv] [--ply] [--ply-binary] [--world ...]: writes
// one frame of a recording as image files and a point cloud.
#include "args.h"
#include "command.h"

#include "frame_writer.h"

#include <sorrel/sorrel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace qor::cli {

namespace {
int runExport(const std::vector<std::string>& args);
}

extern const Command exportCommand = {
    "export", "write one frame of a recording as image files and a point cloud",
    "usage: sorrel export REC --frame N --out DIR [--csv] [--ply] [--ply-binary]\n"
    "                    [--world X,Y,Z,RX,RY,RZ]\n"
    "\n"
    "Plays frame N (0-based) of the recording directory REC through a\n"
    "playback pipeline with the lens stage and writes into DIR (created when\n"
    "missing) every plane of the frame as a binary image (DepthImg.raw,\n"
    "IrImg.raw, RawImg1.raw ... RawImg4.raw: little-endian 16-bit samples, row\n"
    "by row, no header) and prints the paths of the files written. Planes are\n"
    "written as recorded; the point cloud is built from the distortion-corrected\n"
    "depth.\n"
    "\n"
    "options:\n"
    "  --frame N      the frame to write (required)\n"
    "  --out DIR      the output directory (required)\n"
    "  --csv          also write every plane as CSV (.csv: one line per row,\n"
    "                 each value followed by a comma)\n"
    "  --ply          write the point cloud as ASCII PLY (PointCloud.ply; valid\n"
    "                 points only, grey from the IR intensity, z inverted)\n"
    "  --ply-binary   write the point cloud as binary little-endian PLY instead\n"
    "                 (the same points; implies --ply)\n"
    "  --world X,Y,Z,RX,RY,RZ\n"
    "                 point cloud in world coordinates: the camera rotated by RX,\n"
    "                 RY, RZ degrees about x, y, z and moved to X, Y, Z mm\n"
    "                 (default: camera coordinates)\n"
    "  -h, --help     show this help\n",
    &runExport};

namespace {
using Clock = std::chrono::steady_clock;

// One deadline for the whole export: it is computed once in exportFrame and shared by every
// attempt, so three attempts together still give up after 10 seconds.
constexpr auto kWaitLimit = std::chrono::seconds(10);
// Playings of the recording before a frame that keeps being missed is given up.
constexpr unsigned kAttempts = 3;

// "X,Y,Z,RX,RY,RZ": origin in whole mm (int16), angles in degrees.
std::optional<PosOrgRotation> parsePlacement(const std::string& text) {
    std::vector<std::string> parts;
    // getline gives no empty piece after a trailing comma, so "1,2,3,4,5,6," would also split into
    // six parts; the back() check rejects it. For empty text there are zero parts, so back() is
    // never reached.
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        parts.push_back(part);
    }
    if (parts.size() != 6 || text.back() == ',') {
        return std::nullopt;
    }
    PosOrgRotation pos;
    std::int16_t* origin[3] = {&pos.origin.x, &pos.origin.y, &pos.origin.z};
    for (int i = 0; i < 3; ++i) {
        // Each origin part must be whole decimal text within -32768..32767; "12.5" or "40000" is
        // rejected.
        const auto v = parseSigned(parts[i], INT16_MIN, INT16_MAX);
        if (!v) {
            return std::nullopt;
        }
        *origin[i] = static_cast<std::int16_t>(*v);
    }
    float* angle[3] = {&pos.rotation.x, &pos.rotation.y, &pos.rotation.z};
    for (int i = 0; i < 3; ++i) {
        const std::string& t = parts[3 + i];
        char* end = nullptr;
        // strtof must consume the whole part, and the negated range test also rejects NaN, which
        // fails both comparisons. "inf" parses but fails the range, while "90" and "-45.5" pass.
        const float a = std::strtof(t.c_str(), &end);
        if (t.empty() || end != t.c_str() + t.size() || !(a >= -360.0f && a <= 360.0f)) {
            return std::nullopt;
        }
        *angle[i] = a;
    }
    return pos;
}

// How one playing of the recording ended for the frame wanted.
enum class Outcome {
    Written,  // the frame arrived and its files were written
    Missed,   // the playing went past the frame without delivering it
    Failed,   // an error was reported (and printed)
};

// Waits for the frame after which the position is index + 1 and writes it.
// The frame can be missed: a stage drops frames when its successor falls
// behind. The end of data of the camera stage comes after the frames still
// inside the lens stage, so it tells that this playing is over.
Outcome awaitFrame(PlFw& pl, std::uint32_t index, const std::filesystem::path& out, const exporter::FrameFiles& files,
                   const ImageFormats& formats, Clock::time_point giveUp, int& status) {
    const Command& cmd = exportCommand;
    // A frame before the wanted one is skipped and the next call is made with whatever time is
    // left.
    for (;;) {
        FrameLease frame;
        unsigned short proc = 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
        // Once the deadline has passed, `left` is negative and is clamped to a zero wait, so the
        // call returns at once, normally with Timeout.
        const Result r = pl.next(frame, proc, std::max(left, std::chrono::milliseconds(0)));
        if (r == Success) {
            const std::uint32_t position = frame->play_time.current;
            // Example: for --frame 4 the wanted frame carries position 5. Positions 1..4 are
            // skipped, and position 6 or higher means frame 4 went past undelivered.
            if (position < index + 1) {
                continue;
            }
            if (position > index + 1) {
                return Outcome::Missed;
            }
            std::vector<std::string> written;
            const Result w = exporter::saveFrame(out, *frame, formats, files, written);
            if (w != Success) {
                status = failure(cmd, "the files could not be written into " + out.string() + ": " + resultText(w));
                return Outcome::Failed;
            }
            for (const auto& name : written) {
                std::printf("%s\n", (out / name).string().c_str());
            }
            status = kExitOk;
            return Outcome::Written;
        }
        // Only the end of data from stage 0, the camera stage, ends this playing. Other stages'
        // results fall through to the error branch.
        if (r == EndOfData && proc == 0) {
            return Outcome::Missed;
        }
        // Timeout with kNoStage means the wait itself ran out and no stage reported a problem; it
        // is given its own message.
        if (r == Timeout && proc == kNoStage) {
            status = failure(cmd, "frame " + std::to_string(index) + " did not arrive");
        } else {
            status = failure(cmd, "stage " + std::to_string(proc) + " reported " + resultText(r));
        }
        return Outcome::Failed;
    }
}

// Plays frame `index` and writes it: from the start for frame 0, otherwise
// paused and seeked so that the seek delivers it. A missed frame is played
// again, a few times at most.
int exportFrame(PlFw& pl, std::uint32_t index, std::uint32_t total, const std::filesystem::path& out,
                const exporter::FrameFiles& files, const ImageFormats& formats) {
    const Command& cmd = exportCommand;
    // The deadline is fixed before the first attempt, so retries do not extend it.
    const auto giveUp = Clock::now() + kWaitLimit;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        // A playing that missed the frame is stopped before capture is started again.
        if (attempt > 0) {
            pl.stopCapture();
        }
        Result r = pl.startCapture();
        if (r != Success) {
            return failure(cmd, "playback could not start: " + resultText(r));
        }
        // Frame 0 is delivered first by a plain start, so no seek is made. For other frames,
        // playback is paused before the play time is set, and the seek itself delivers the frame.
        if (index > 0) {
            const PlayBack::PlayTime to{total, index};
            if ((r = set<CMD_PLAY_PAUSE>(pl)) != Success || (r = set<CMD_PLAY_TIME>(pl, to)) != Success) {
                return failure(cmd, "seek failed: " + resultText(r));
            }
        }
        int status = kExitOk;
        // Written and Failed both end the export with the status awaitFrame set. Only Missed leads
        // to another attempt.
        if (awaitFrame(pl, index, out, files, formats, giveUp, status) != Outcome::Missed) {
            return status;
        }
    }
    return failure(cmd, "frame " + std::to_string(index) + " did not arrive");
}

// The order matters here. Arguments are checked first, then the recording is opened to learn its
// frame count and formats. Only then are the frame bound and the lens settings applied, and the
// output directory is created last, just before any frame is played.
int runExport(const std::vector<std::string>& args) {
    const Command& cmd = exportCommand;
    std::string error;
    const auto parsed = parseArgs(
        args, {{"--frame", true}, {"--out", true}, {"--csv", false}, {"--ply", false}, {"--world", true},
               {"--ply-binary", false}}, error);
    if (!parsed) {
        return usageError(cmd, error);
    }
    if (parsed->help) {
        return printHelp(cmd);
    }
    if (parsed->positional.size() != 1) {
        return usageError(cmd, parsed->positional.empty() ? "missing REC" : "too many arguments");
    }
    if (!parsed->has("--frame")) {
        return usageError(cmd, "missing --frame N");
    }
    // The bound UINT32_MAX - 1 keeps index + 1 in awaitFrame from wrapping around to 0.
    const auto frameArg = parseUnsigned(parsed->options.at("--frame"), UINT32_MAX - 1);
    if (!frameArg) {
        return usageError(cmd, "--frame must be a frame number");
    }
    if (!parsed->has("--out") || parsed->options.at("--out").empty()) {
        return usageError(cmd, "missing --out DIR");
    }
    std::optional<PosOrgRotation> placement;
    if (parsed->has("--world")) {
        placement = parsePlacement(parsed->options.at("--world"));
        if (!placement) {
            return usageError(cmd, "--world must be X,Y,Z,RX,RY,RZ (mm as whole numbers, degrees -360 to 360)");
        }
    }
    const auto index = static_cast<std::uint32_t>(*frameArg);
    const bool plyBinary = parsed->has("--ply-binary");
    // Raw planes are always written. --ply-binary turns on the point cloud by itself, so it works
    // without --ply.
    const exporter::FrameFiles files{true, parsed->has("--csv"), parsed->has("--ply") || plyBinary, plyBinary};
    const std::filesystem::path rec = parsed->positional[0];
    const std::filesystem::path out = parsed->options.at("--out");
    std::error_code ec;
    if (!std::filesystem::is_directory(rec, ec)) {
        return failure(cmd, rec.string() + " is not a directory");
    }

    const PlayBack::ConfigParam cfg{rec};
    Result r = Failed;
    PlFw pl(CameraType::Playback, &cfg, r);
    StageId<LensConvThread> lens;
    // The lens stage is added before wakeupPl. Its first argument follows whether a point cloud is
    // wanted.
    if (r != Success || (r = addStage(pl, std::make_shared<LensConvThread>(files.ply, false), lens)) != Success ||
        (r = pl.wakeupPl(0, false, nullptr)) != Success) {
        return failure(cmd, "the playback pipeline could not be started: " + resultText(r));
    }
    std::filesystem::path target;
    PlayBack::PlayTime length;
    ImageFormats formats{};
    // An empty target or any failed query is reported as an unreadable recording, without the
    // library result.
    if (get<CMD_PLAY_TARGET>(pl, target) != Success || target.empty() || get<CMD_PLAY_TIME>(pl, length) != Success ||
        get<CMD_IMG_FORMAT>(pl, formats) != Success) {
        return failure(cmd, rec.string() + " is not a readable recording");
    }
    // The upper bound of --frame is known only now, from the recording; for example, with 300
    // frames, 299 is the last accepted.
    if (index >= length.total) {
        return usageError(cmd, "--frame must be below the frame count (" + std::to_string(length.total) + ")");
    }
    // The lens stage gets these settings only when a point cloud will be written. Without --world
    // it gets WorldCoordinates{false} and no Placement.
    if (files.ply) {
        if ((r = notify(pl, lens, LensConvThread::WorldCoordinates{placement.has_value()})) != Success ||
            (placement && (r = notify(pl, lens, LensConvThread::Placement{*placement})) != Success) ||
            (r = notify(pl, lens, LensConvThread::AttachIr{1})) != Success) {
            return failure(cmd, "the lens stage refused its settings: " + resultText(r));
        }
    }
    // The error from create_directories is ignored. The following is_directory check decides, so
    // an existing directory is accepted.
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out, ec)) {
        return failure(cmd, out.string() + " is not a directory and cannot be created");
    }
    const int status = exportFrame(pl, index, length.total, out, files, formats);
    // Capture is stopped and the pipeline shut down after exportFrame whatever its outcome.
    pl.stopCapture();
    pl.shutdownPl();
    return status;
}
}  // namespace

}  // namespace qor::cli
