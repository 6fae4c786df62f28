// The program's command line:
// HALDEN_ToF_Viewer [--help] [--emulated-camera] [RECORDING_DIR]
#pragma once

#include <filesystem>
#include <string>

namespace qor::viewer {

struct CommandLine {
    enum class Action { Run, Help, Error } action = Action::Run;
    std::filesystem::path recording;  // empty: start without playing
    bool emulatedCamera = false;      // the camera pipeline talks to the library's emulated camera
    std::string error;                // what was wrong (Action::Error)
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The --help text.
std::string usageText(const char* program);

}  // namespace qor::viewer
