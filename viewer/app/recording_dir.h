// Whether a path given to the viewer (typed, dropped or on the command
// line) is a directory, and whether it can be a recording, before the
// playback device is asked to load it.
#pragma once

#include <filesystem>
#include <string>

namespace qor::viewer {

// Empty when `dir` is a directory; otherwise why not: "does not exist",
// "not a directory", or why it cannot be looked at. Never throws.
std::string directoryProblem(const std::filesystem::path& dir);

// Empty when `dir` is a directory holding a "RecInfo.json" file; otherwise
// why it cannot be a recording: "does not exist", "not a directory",
// "no RecInfo.json", "RecInfo.json is not a file", or why it cannot be
// looked at. Never throws.
std::string recordingDirProblem(const std::filesystem::path& dir);

}  // namespace qor::viewer
