/*
 * Turns argv into a CommandLine in one left-to-right scan. Options are recognised until a bare
 * "--"; after it every argument counts as the recording directory, even one that starts with '-'.
 * A help request or the first problem ends the scan at once, keeping what was set so far and
 * changing only the action, so later arguments are never looked at. usageText only builds the
 * --help text around the program name and prints nothing.
 */
#include "app/command_line.h"

#include <string_view>

namespace qor::viewer {

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Help returns at once, so "-h" wins over anything that comes after it, but an unknown
        // option placed before it is reported first.
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            cl.action = CommandLine::Action::Help;
            return cl;
        }
        if (!optionsEnded && arg == "--emulated-camera") {
            cl.emulatedCamera = true;
            continue;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" has size 1, so it is not taken as an option and becomes the recording
        // directory.
        if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            cl.action = CommandLine::Action::Error;
            cl.error = "unknown option " + std::string(arg);
            return cl;
        }
        // A second positional argument is refused: for "a b" the scan stops at "b" with recording
        // still holding "a".
        if (!cl.recording.empty()) {
            cl.action = CommandLine::Action::Error;
            cl.error = "more than one recording directory";
            return cl;
        }
        // Only an argv entry of "" reaches this. An empty recording means start without playing,
        // so it cannot be accepted as a directory.
        if (arg.empty()) {
            cl.action = CommandLine::Action::Error;
            cl.error = "empty recording directory";
            return cl;
        }
        cl.recording = std::filesystem::path(arg);
    }
    return cl;
}

std::string usageText(const char* program) {
    return std::string("Usage: ") + program +
           " [--emulated-camera] [RECORDING_DIR]\n"
           "\n"
           "HALDEN ToF Viewer: shows, controls and records the time-of-flight camera,\n"
           "and plays recordings back.\n"
           "\n"
           "  RECORDING_DIR  a recording directory (Rec_YYYYMMDD_HHMMSS, holding\n"
           "                 RecInfo.json): the viewer opens the playback device on it\n"
           "                 and starts playing. A directory that is not a recording\n"
           "                 is reported in the window; the viewer stays usable.\n"
           "  --emulated-camera\n"
           "                 develop without a camera: the camera list holds the\n"
           "                 library's emulated camera (0 : R42K, modes 0 and 2)\n"
           "                 instead of the connected cameras; every camera control\n"
           "                 and recording works against it\n"
           "  -h, --help     show this text and exit\n"
           "\n"
           "Settings are kept in ViewerConfig.json in the working directory, window\n"
           "positions in imgui.ini; ipag.ttf there adds Japanese glyphs.\n"
           "Exit status: 0 the window was closed, 1 ended by a signal, no window could be\n"
           "opened (no display) or the settings could not be saved, 2 wrong command line.\n";
}

}  // namespace qor::viewer
