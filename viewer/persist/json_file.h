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

// Reads and parses `file`. False when it cannot be read, is not JSON or
// nests deeper than any file of the viewer (checked before parsing, so
// that a hostile file cannot exhaust the stack). Logs nothing.
bool readJsonFile(const std::filesystem::path& file, JsonTree& tree);

// Writes `tree` pretty-printed to `file`, a new file or one nobody needs to
// survive a failed write. False on any failure. Logs nothing.
bool writeJsonFile(const std::filesystem::path& file, const JsonTree& tree);

// Writes `tree` pretty-printed in place of `file`. The text goes to a new
// temporary file in the same directory, is flushed to disk and then renamed
// over `file`, so a failure at any step leaves an existing `file` as it was
// (and keeps its permissions). False on any failure (the temporary file is
// removed). Logs nothing.
bool replaceJsonFile(const std::filesystem::path& file, const JsonTree& tree);

}  // namespace qor::viewer
