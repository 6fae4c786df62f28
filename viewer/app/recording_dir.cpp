/*
 * Checks paths with the error_code form of std::filesystem::status, so failures come back as text
 * rather than exceptions. recordingDirProblem runs the directory check first, then the same
 * three-way check on RecInfo.json inside it.
 */
#include "app/recording_dir.h"

#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

std::string directoryProblem(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    // not_found is tested before ec, so a missing path always reads "does not exist", whatever the
    // error code holds.
    if (st.type() == fs::file_type::not_found) {
        return "does not exist";
    }
    if (ec) {
        return "cannot be looked at: " + ec.message();
    }
    if (st.type() != fs::file_type::directory) {
        return "not a directory";
    }
    return {};
}

std::string recordingDirProblem(const fs::path& dir) {
    if (std::string problem = directoryProblem(dir); !problem.empty()) {
        return problem;
    }
    std::error_code ec;
    const fs::file_status info = fs::status(dir / "RecInfo.json", ec);
    if (info.type() == fs::file_type::not_found) {
        return "no RecInfo.json";
    }
    if (ec) {
        return "RecInfo.json cannot be looked at: " + ec.message();
    }
    // Anything other than a regular file, such as a directory of that name, is refused.
    if (info.type() != fs::file_type::regular) {
        return "RecInfo.json is not a file";
    }
    return {};
}

}  // namespace qor::viewer
