// The "Directory" buttons of the panels. All of them share the one
// directory browser of the main window; the field whose button opened it
// owns the browser's answer, so a choice made for one field never lands in
// another.
#pragma once

#include "dialog/file_browser.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qor::viewer {

// The fields that open the shared directory browser.
enum class BrowseOwner : int { None = 0, Record, Playback, Snapshot };

// The longest path a directory field holds: bytes of UTF-8.
inline constexpr std::size_t kMaxDirectoryText = 510;

// The "Directory" button of `owner` was pressed: the browser starts in the
// field's directory (UTF-8 text; empty: the working directory) and opens.
void openDirectoryBrowser(FileBrowser& browser, BrowseOwner& current, BrowseOwner owner, const std::string& field);

// When `owner` owns the browser and the user chose: the browser's current
// directory joined with the chosen entry (or the current directory alone),
// the choice cleared and nobody owning the browser. A path longer than
// kMaxDirectoryText bytes is refused with "File Path is over" logged under
// `panel`, and the field keeps its text. Otherwise the field holds the path
// and the path is returned.
std::optional<std::filesystem::path> takeBrowsedDirectory(const char* panel, FileBrowser& browser, BrowseOwner& current,
                                                          BrowseOwner owner, std::string& field);

// The button ("Directory", 80 x scale wide, disabled when asked) and, on the
// same line, the read-only field `label` of `fieldWidth` pixels with the
// hint "(Enter target path)". Returns what takeBrowsedDirectory returns.
std::optional<std::filesystem::path> browseDirectory(const char* panel, const char* label, FileBrowser& browser,
                                                     BrowseOwner& current, BrowseOwner owner, std::string& field,
                                                     float scale, float fieldWidth, bool disabled);

}  // namespace qor::viewer
