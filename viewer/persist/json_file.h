// JSON files of the viewer (configuration, snapshot description) through
// Boost.PropertyTree: every leaf is written as a string holding its text,
// arrays as unnamed elements, objects pretty-printed.
#pragma once

#include <boost/property_tree/ptree.hpp>

#include <array>
#include <charconv>
#include <cstddef>
#include <concepts>
#include <filesystem>
#include <string>
#include <system_error>

namespace qor::viewer {

using JsonTree = boost::property_tree::ptree;

// Text of a leaf: integers in decimal, bools "true"/"false",
// floating-point values in the shortest text that reads back as the same
// value.
template <typename T>
    requires std::integral<T> || std::floating_point<T>
std::string numberText(T value) {
    if constexpr (std::same_as<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::integral<T>) {
        return std::to_string(value);
    } else {
        char text[64];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
        return ec == std::errc() ? std::string(text, end) : std::string("0");
    }
}

template <typename T>
void putNumber(JsonTree& tree, const std::string& key, T value) {
    tree.put(key, numberText(value));
}

// An array of unnamed string elements.
template <typename T, std::size_t N>
void putArray(JsonTree& tree, const std::string& key, const std::array<T, N>& values) {
    JsonTree array;
    for (const T& v : values) {
        array.push_back(JsonTree::value_type("", JsonTree(numberText(v))));
    }
    tree.add_child(key, array);
}

// What reading a JSON file came to.
enum class JsonRead {
    Ok,       // the tree holds the file
    Missing,  // there is no such file
    Refused,  // it could not be read, is not JSON or nests too deeply
};

// Reads and parses `file`. Refused, with `why` telling the reason ("not
// valid JSON: line 3: expected value"), when it cannot be read, is not JSON
// or nests deeper than any file of the viewer (checked before parsing, so
// that a hostile file cannot exhaust the stack). Logs nothing.
JsonRead readJsonFile(const std::filesystem::path& file, JsonTree& tree, std::string& why);

// Writes `tree` pretty-printed to `file`, a new file or one nobody needs to
// survive a failed write. False on any failure. Logs nothing.
bool writeJsonFile(const std::filesystem::path& file, const JsonTree& tree);

// Writes `tree` pretty-printed in place of `file` with replaceFileText
// (file_io.h): links are followed, a failure leaves the old file as it
// was, a folder that takes no new files gets the file rewritten in place.
// Empty on success, otherwise why it failed. Logs nothing.
std::string replaceJsonFile(const std::filesystem::path& file, const JsonTree& tree);

}  // namespace qor::viewer
