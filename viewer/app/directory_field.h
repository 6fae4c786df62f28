// A directory field of the panels (record, playback and snapshot
// directories) and the one directory browser they share: a field's
// "Directory" button opens the browser at the field's directory and makes
// the field its owner; the browser's choice goes to the owner only.
#pragma once

#include "app/device_control_state.h"
#include "dialog/file_browser.h"

#include <filesystem>
#include <optional>

namespace qor::viewer {

// Longest path a directory field holds, in bytes of UTF-8.
inline constexpr std::size_t kDirectoryFieldMax = 510;

// The "Directory" button of `owner`'s field, which shows `field`.
void openDirectoryBrowser(FileBrowser& browser, DirectoryOwner& current, DirectoryOwner owner,
                          const std::filesystem::path& field);

// The directory the browser chose for `owner`: its current directory joined
// with the chosen entry, if any. Once per choice: the choice is cleared and
// the browser owned by no field again. Nothing while another field owns the
// browser or no choice is pending; nothing either for a path longer than
// kDirectoryFieldMax ("File Path is over" is logged), which leaves the field
// as it was.
std::optional<std::filesystem::path> takeDirectoryChoice(FileBrowser& browser, DirectoryOwner& current,
                                                         DirectoryOwner owner);

}  // namespace qor::viewer
