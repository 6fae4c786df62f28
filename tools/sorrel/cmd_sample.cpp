// sorrel sample DIR [--frames N] [--fps RATE]: writes a synthetic recording.
#include "args.h"
#include "command.h"

#include "sample_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qor::cli {

namespace {
// Declared ahead so sampleCommand can take its address before the definition below.
int runSample(const std::vector<std::string>& args);
}

extern const Command sampleCommand = {
    "sample", "write a synthetic recording (no camera needed)",
    "usage: sorrel sample DIR [--frames N] [--fps RATE] [--packing N]\n"
    "\n"
    "Writes a recording of a synthetic scene (a floor, a wall, a box and a\n"
    "swinging sphere; VGA depth, IR and four RAW planes with sensor noise)\n"
    "into a new directory Rec_YYYYMMDD_HHMMSS under the existing directory DIR,\n"
    "and prints that directory's path. The same options give the same samples.\n"
    "A VGA frame takes 3.7 MB; at least 1 GB must stay free on the volume.\n"
    "\n"
    "options:\n"
    "  --frames N    frames to write, 1-100000 (default 90)\n"
    "  --fps RATE    frame rate, 1-120 frames per second, up to two decimals (default 30)\n"
    "  --packing N   frames per image file, 1-65535 (default 30)\n"
    "  -h, --help    show this help\n",
    &runSample};

namespace {
// Each option overrides a SceneParam default only when given, and every range is checked before
// DIR. The recording is then written by sample::writeSample, and on success the new directory's
// absolute path is the only output.
int runSample(const std::vector<std::string>& args) {
    const Command& cmd = sampleCommand;
    std::string error;
    const auto parsed = parseArgs(args, {{"--frames", true}, {"--fps", true}, {"--packing", true}}, error);
    if (!parsed) {
        return usageError(cmd, error);
    }
    if (parsed->help) {
        return printHelp(cmd);
    }
    if (parsed->positional.size() != 1) {
        return usageError(cmd, parsed->positional.empty() ? "missing DIR" : "too many arguments");
    }
    sample::SceneParam param;
    if (parsed->has("--frames")) {
        const auto v = parseUnsigned(parsed->options.at("--frames"), 100000);
        // parseUnsigned caps the value at 100000; zero passes that check and is rejected here.
        if (!v || *v == 0) {
            return usageError(cmd, "--frames must be a whole number from 1 to 100000");
        }
        param.frames = static_cast<std::uint32_t>(*v);
    }
    if (parsed->has("--fps")) {
        // parseHundredths gives the rate in hundredths, e.g. "29.97" gives 2997 and "120" gives
        // 12000; the range 100..12000 means 1..120 frames/s and fits uint16_t.
        const auto v = parseHundredths(parsed->options.at("--fps"));
        if (!v || *v < 100 || *v > 12000) {
            return usageError(cmd, "--fps must be a rate from 1 to 120 (for example 30 or 29.97)");
        }
        param.fps = static_cast<std::uint16_t>(*v);
    }
    if (parsed->has("--packing")) {
        const auto v = parseUnsigned(parsed->options.at("--packing"), 65535);
        // parseUnsigned's cap of 65535 keeps the cast to uint16_t exact; zero is rejected here.
        if (!v || *v == 0) {
            return usageError(cmd, "--packing must be a whole number from 1 to 65535");
        }
        param.packing = static_cast<std::uint16_t>(*v);
    }
    const std::filesystem::path target = parsed->positional[0];
    std::error_code ec;
    // A path that cannot be examined counts as not existing, with no exception thrown.
    if (!std::filesystem::is_directory(target, ec)) {
        return failure(cmd, target.string() + " is not an existing directory");
    }
    std::filesystem::path dir;
    // writeSample reports the created directory through dir; a Full result gets a disk-space hint,
    // as record does.
    const Result r = sample::writeSample(param, target, dir);
    if (r != Success) {
        std::string why = "could not write the recording: " + resultText(r);
        if (r == Full) {
            why += ", not enough free disk space";
        }
        return failure(cmd, why);
    }
    std::printf("%s\n", std::filesystem::absolute(dir, ec).c_str());
    return kExitOk;
}
}  // namespace

}  // namespace qor::cli
