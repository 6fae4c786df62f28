// sorrel info REC [--json]: prints a recording's description.
#include "args.h"
#include "command.h"
#include "recording_summary.h"

#include <cstdio>
#include <string>

namespace qor::cli {

namespace {
int runInfo(const std::vector<std::string>& args);
}

extern const Command infoCommand = {
    "info", "describe a recording",
    "usage: sorrel info REC [--json]\n"
    "\n"
    "Prints the description of the recording directory REC: the recording\n"
    "camera, its lens and field of view, the mode, the image planes, the\n"
    "number of frames and the duration.\n"
    "\n"
    "options:\n"
    "  --json        print one JSON object instead of text\n"
    "  -h, --help    show this help\n",
    &runInfo};

namespace {
// The text output uses yes/no; the JSON output writes true/false itself.
const char* yesNo(bool b) { return b ? "yes" : "no"; }

std::string version(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

// fps is stored in hundredths. Example: 300 frames at 2997 give 300 * 100 / 2997 ≈ 10.01 s. A zero
// rate gives 0 instead of dividing by zero.
double seconds(const RecordingSummary& s) {
    return s.mode.fps != 0 ? s.frames * 100.0 / s.mode.fps : 0.0;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Human-readable layout: a label column of about eleven characters, with continuation lines
// indented to match.
void printText(const RecordingSummary& s) {
    const DeviceInfo& d = s.device;
    const LensInfo& l = s.lens;
    std::printf("Recording  %s\n", s.path.c_str());
    std::printf("Device     hw_kind 0x%04x, serial %u, firmware %s, map %s, adjust %u\n", d.hw_kind, d.serial_no,
                version(d.firm_ver).c_str(), version(d.map_ver).c_str(), d.adjust_no);
    std::printf("           light source %u nm (enable 0x%04x), correction calibration %u\n", d.ld_wave, d.ld_enable,
                d.correct_calib);
    // focal_len is stored in a fixed-point form and converted here for display in pixels. The JSON
    // output gives both the raw and the converted value.
    std::printf("Lens       sensor %u x %u, focal length %.3f px, crop (%u, %u), thinning %u x %u, calibration %u\n",
                l.sens_w, l.sens_h, fixed32ToDouble(l.focal_len), l.crop_x, l.crop_y, l.thin_w, l.thin_h,
                l.lens_calib);
    // Reads dist[0] to dist[8] and labels them in this order. The same array is printed whole in
    // the JSON output.
    std::printf("           fx %.3f  fy %.3f  cx %.3f  cy %.3f  k1 %.6f  k2 %.6f  p1 %.6f  p2 %.6f  k3 %.6f\n",
                fixed64ToDouble(l.dist[0]), fixed64ToDouble(l.dist[1]), fixed64ToDouble(l.dist[2]),
                fixed64ToDouble(l.dist[3]), fixed64ToDouble(l.dist[4]), fixed64ToDouble(l.dist[5]),
                fixed64ToDouble(l.dist[6]), fixed64ToDouble(l.dist[7]), fixed64ToDouble(l.dist[8]));
    std::printf("           frames already distortion-corrected: %s\n", yesNo(l.cam_dist));
    // The field of view is stored in hundredths of a degree; 6000 prints as 60.00.
    std::printf("Field      %.2f x %.2f degrees\n", s.fov.horz / 100.0, s.fov.vert / 100.0);
    std::printf("Mode       %u \"%s\", output %s, range %u-%u mm, %.2f fps, range calibration %u\n", s.mode.id,
                s.mode.description.c_str(), outputName(s.output), s.mode.range.min, s.mode.range.max,
                s.mode.fps / 100.0, s.mode.range_calib);
    std::printf("Filters    already applied: median %s, bilateral %s, flying pixel %s\n",
                yesNo(s.filters.cam_med_filt), yesNo(s.filters.cam_bil_filt), yesNo(s.filters.cam_fly_p_filt));
    // The label appears only on the first plane printed. Later planes get spaces of the same
    // width, so the plane columns line up.
    const char* label = "Planes ";
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = s.formats[k];
        // A plane of size 0 is absent from the recording and is left out.
        if (f.size == 0) {
            continue;
        }
        std::printf("%s    %-7s %u x %u, active %u x %u at (%u, %u)\n", label, imageKindName(static_cast<ImageKind>(k)),
                    f.width, f.height, f.active_w, f.active_h, f.active_start[0], f.active_start[1]);
        label = "       ";
    }
    std::printf("Frames     %u in %u image file%s, %.2f s\n", s.frames, s.files, s.files == 1 ? "" : "s", seconds(s));
}

void printJson(const RecordingSummary& s) {
    const DeviceInfo& d = s.device;
    const LensInfo& l = s.lens;
    std::printf("{\n  \"path\": %s,\n", jsonString(s.path.string()).c_str());
    std::printf("  \"device\": {\"hw_kind\": %u, \"serial_no\": %u, \"firm_ver\": \"%s\", \"map_ver\": \"%s\", "
                "\"adjust_no\": %u, \"ld_wave\": %u, \"ld_enable\": %u, \"correct_calib\": %u},\n",
                d.hw_kind, d.serial_no, version(d.firm_ver).c_str(), version(d.map_ver).c_str(), d.adjust_no,
                d.ld_wave, d.ld_enable, d.correct_calib);
    std::printf("  \"lens\": {\"sens_w\": %u, \"sens_h\": %u, \"focal_len\": %u, \"focal_px\": %.6f, \"thin_w\": %u, "
                "\"thin_h\": %u, \"crop_x\": %u, \"crop_y\": %u, \"cam_dist\": %s, \"lens_calib\": %u,\n",
                l.sens_w, l.sens_h, l.focal_len, fixed32ToDouble(l.focal_len), l.thin_w, l.thin_h, l.crop_x, l.crop_y,
                l.cam_dist ? "true" : "false", l.lens_calib);
    std::printf("    \"dist\": [");
    // The raw fixed-point values are written as quoted strings, so a JSON reader that holds
    // numbers as doubles keeps all 64 bits. dist_values below gives them converted.
    for (std::size_t i = 0; i < l.dist.size(); ++i) {
        std::printf("%s\"%llu\"", i ? ", " : "", static_cast<unsigned long long>(l.dist[i]));
    }
    std::printf("],\n    \"dist_values\": [");
    for (std::size_t i = 0; i < l.dist.size(); ++i) {
        std::printf("%s%.9g", i ? ", " : "", fixed64ToDouble(l.dist[i]));
    }
    std::printf("]},\n");
    // Unlike the text output, the JSON gives fov and fps in their stored hundredths.
    std::printf("  \"fov\": {\"horz\": %u, \"vert\": %u},\n", s.fov.horz, s.fov.vert);
    std::printf("  \"mode\": {\"id\": %u, \"description\": %s, \"output\": \"%s\", \"range_min\": %u, "
                "\"range_max\": %u, \"fps\": %u, \"range_calib\": %u},\n",
                s.mode.id, jsonString(s.mode.description).c_str(), outputName(s.output), s.mode.range.min,
                s.mode.range.max, s.mode.fps, s.mode.range_calib);
    std::printf("  \"filters\": {\"cam_med_filt\": %s, \"cam_bil_filt\": %s, \"cam_fly_p_filt\": %s},\n",
                s.filters.cam_med_filt ? "true" : "false", s.filters.cam_bil_filt ? "true" : "false",
                s.filters.cam_fly_p_filt ? "true" : "false");
    std::printf("  \"planes\": [");
    bool first = true;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = s.formats[k];
        if (f.size == 0) {
            continue;
        }
        // The comma goes before every entry except the first, so the list never ends with a
        // trailing comma.
        std::printf("%s\n    {\"kind\": \"%s\", \"width\": %u, \"height\": %u, \"active_w\": %u, \"active_h\": %u, "
                    "\"active_start\": [%u, %u], \"bpp\": %u}",
                    first ? "" : ",", imageKindName(static_cast<ImageKind>(k)), f.width, f.height, f.active_w,
                    f.active_h, f.active_start[0], f.active_start[1], f.bpp);
        first = false;
    }
    std::printf("\n  ],\n  \"frames\": %u,\n  \"files\": %u,\n  \"duration_s\": %.3f\n}\n", s.frames, s.files,
                seconds(s));
}

int runInfo(const std::vector<std::string>& args) {
    const Command& cmd = infoCommand;
    std::string error;
    const auto parsed = parseArgs(args, {{"--json", false}}, error);
    if (!parsed) {
        return usageError(cmd, error);
    }
    if (parsed->help) {
        return printHelp(cmd);
    }
    if (parsed->positional.size() != 1) {
        return usageError(cmd, parsed->positional.empty() ? "missing REC" : "too many arguments");
    }
    RecordingSummary summary;
    // readSummary fills `error` on failure. Its message is printed as it is, with exit status 1.
    if (!readSummary(parsed->positional[0], summary, error)) {
        return failure(cmd, error);
    }
    if (parsed->has("--json")) {
        printJson(summary);
    } else {
        printText(summary);
    }
    return kExitOk;
}
}  // namespace

}  // namespace qor::cli
