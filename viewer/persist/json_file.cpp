// Reading and replacing the viewer's JSON files.
#include "persist/json_file.h"

#include "persist/file_io.h"

#include <sorrel_common/json_depth.h>

#include <boost/property_tree/json_parser.hpp>

#include <exception>
#include <fstream>
#include <sstream>

namespace qor::viewer {

namespace {

// Far more than any file of the viewer holds; a larger one is refused
// rather than read into memory.
constexpr std::size_t kMaxJsonBytes = std::size_t{16} << 20;

}  // namespace

JsonRead readJsonFile(const std::filesystem::path& file, JsonTree& tree, std::string& why) {
    why.clear();
    std::string text;
    try {
        // Bounded at 16 MiB by readWholeFile; only a file that does not exist counts as Missing,
        // and every other failure counts as Refused, with readWholeFile's reason.
        const FileRead read = readWholeFile(file, kMaxJsonBytes, text);
        if (!read.ok) {
            why = read.problem;
            return read.missing ? JsonRead::Missing : JsonRead::Refused;
        }
        // Runs on the raw text before read_json, so a deeply nested file is refused without the
        // parser recursing through it.
        if (!qor::common::jsonDepthWithin(text)) {
            why = "nested too deeply";
            return JsonRead::Refused;
        }
        std::istringstream parse(text);
        boost::property_tree::read_json(parse, tree);
        return JsonRead::Ok;
    } catch (const boost::property_tree::json_parser_error& e) {
        why = "not valid JSON: line " + std::to_string(e.line()) + ": " + e.message();
    } catch (const std::exception& e) {
        why = std::string("cannot read: ") + e.what();
    }
    return JsonRead::Refused;
}

bool writeJsonFile(const std::filesystem::path& file, const JsonTree& tree) {
    try {
        // Truncates the file at once, so a failure partway through leaves it short or empty.
        std::ofstream out(file, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        boost::property_tree::write_json(out, tree, true);
        // Closing flushes the stream; checking the stream afterwards catches a failed final write.
        out.close();
        return static_cast<bool>(out);
    } catch (const std::exception&) {
        return false;
    }
}

std::string replaceJsonFile(const std::filesystem::path& file, const JsonTree& tree) {
    std::string text;
    // Serialised in memory first, so a tree that cannot be written leaves the file untouched.
    try {
        std::ostringstream out;
        boost::property_tree::write_json(out, tree, true);
        text = std::move(out).str();
    } catch (const std::exception& e) {
        return std::string("cannot write JSON: ") + e.what();
    }
    return replaceFileText(file, text);
}

}  // namespace qor::viewer
