/*
 * Hands the one shared file browser between directory fields: opening records which field owns it,
 * and taking a choice works only for that owner and ends its ownership.
 */
#include "app/directory_field.h"

#include "common/log.h"

namespace qor::viewer {

void openDirectoryBrowser(FileBrowser& browser, DirectoryOwner& current, DirectoryOwner owner,
                          const std::filesystem::path& field) {
    browser.setCurrentDirectory(field);
    browser.open();
    current = owner;
}

std::optional<std::filesystem::path> takeDirectoryChoice(FileBrowser& browser, DirectoryOwner& current,
                                                         DirectoryOwner owner) {
    if (current != owner || owner == DirectoryOwner::None || !browser.hasSelection()) {
        return std::nullopt;
    }
    std::filesystem::path chosen = browser.currentDirectory();
    if (!browser.selected().empty()) {
        chosen /= browser.selected();
    }
    browser.clearSelection();
    current = DirectoryOwner::None;
    // Choice and ownership are already cleared here, so an over-long path is dropped rather than
    // offered again next frame.
    if (chosen.native().size() > kDirectoryFieldMax) {
        VIEWER_LOG("File Path is over\n");
        return std::nullopt;
    }
    return chosen;
}

}  // namespace qor::viewer
