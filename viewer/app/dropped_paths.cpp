/*
 * Turns dropped paths into one recording directory by checking each path in order with
 * recordingDirProblem and stopping at the first that passes; an existing non-directory stands for
 * its parent folder.
 */
#include "app/dropped_paths.h"

#include "app/recording_dir.h"

#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

namespace {

// The recording `dropped` names, or why it names none.
DroppedRecording resolveOne(const fs::path& dropped) {
    DroppedRecording out;
    std::error_code ec;
    const fs::file_status st = fs::status(dropped, ec);
    // A status error counts as neither a directory nor another entry, so the path itself is
    // checked and recordingDirProblem says why it fails.
    const bool isDirectory = !ec && st.type() == fs::file_type::directory;
    const bool isOther = !ec && st.type() != fs::file_type::not_found && !isDirectory;
    const fs::path candidate = isOther ? dropped.parent_path() : dropped;
    const std::string problem = recordingDirProblem(candidate);
    if (problem.empty()) {
        out.recording = candidate.lexically_normal();
        return out;
    }
    out.refusal = isOther ? "its folder " + candidate.string() + ": " + problem : problem;
    return out;
}

}  // namespace

DroppedRecording resolveDroppedPaths(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return {{}, "nothing was dropped"};
    }
    DroppedRecording first;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        DroppedRecording r = resolveOne(fs::path(paths[i]));
        if (r.accepted()) {
            return r;
        }
        // Only the first path's refusal is kept because the message names paths.front(); dropping
        // a.txt then b, both refused, reports a.txt's folder problem.
        if (i == 0) {
            first = std::move(r);
        }
    }
    first.refusal = paths.front() + " is no recording: " + first.refusal;
    return first;
}

}  // namespace qor::viewer
