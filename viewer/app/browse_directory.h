// The "Directory" buttons of the panels. All of them share the one
// directory browser of the main window; the field whose button opened it
// owns the browser's answer, so a choice made for one field never lands in
// another.
#pragma once

#include "app/path_entry.h"
#include "dialog/file_browser.h"

#include <array>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qor::viewer {

// The fields that open the shared directory browser.
enum class BrowseOwner : int { None = 0, Record, Playback, Snapshot };

// The longest path a directory field holds: bytes of UTF-8.
inline constexpr std::size_t kMaxDirectoryText = kMaxPathText;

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

// The widget state of one directory field: the text in its box. While the
// box is neither hovered nor being edited it shows the end of the path
// (the last folder of a recording is its time stamp); hovered or edited,
// the whole path.
struct DirectoryFieldState {
    std::array<char, kMaxPathText + 1> text{};
    bool whole = false;      // `text` holds the whole path
    bool hovered = false;    // the box was hovered last frame
    bool editing = false;    // the box had the keyboard last frame
    bool wantWhole = false;  // entered by the keyboard while showing the end: the whole path goes in
    std::string path;        // UTF-8, the path the box was filled from
};

// What a directory field came to in one frame: the directory the browser
// chose or a typed path that passed the checks, or why a typed one did not.
struct DirectoryChoice {
    std::optional<std::filesystem::path> chosen;
    std::string refusal;  // "<typed path>: <why>"; empty when nothing was refused
};

// The button ("Directory", 80 x scale wide) and, on the same line, the field
// `label` of `fieldWidth` pixels with the hint "(Enter target path)" showing
// `path`. A path typed or pasted into the field is applied by Enter or by
// leaving the field, through enterDirectory for `kind`; the whole path is
// the field's tooltip.
DirectoryChoice browseDirectory(const char* panel, const char* label, PathField kind, const std::filesystem::path& path,
                                DirectoryFieldState& field, FileBrowser& browser, BrowseOwner& current,
                                BrowseOwner owner, float scale, float fieldWidth);

}  // namespace qor::viewer
