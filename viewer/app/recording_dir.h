// Whether a directory given to the viewer (on the command line) can be a
// recording, before the playback device is asked to load it.
#pragma once

#include <filesystem>
#include <string>

namespace qor::viewer {

// Empty when `dir` is a directory holding a "RecInfo.json" file; otherwise
// why it cannot be a recording: "does not exist", "not a directory",
// "no RecInfo.json", "RecInfo.json is not a file", or why it cannot be
// looked at. Never throws.
std::string recordingDirProblem(const std::filesystem::path& dir);

}  // namespace qor::viewer
