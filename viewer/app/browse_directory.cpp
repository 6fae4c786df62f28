#include "app/browse_directory.h"

#include "ui/widgets.h"
#include "common/log.h"

#include <imgui.h>

namespace qor::viewer {

void openDirectoryBrowser(FileBrowser& browser, BrowseOwner& current, BrowseOwner owner, const std::string& field) {
    browser.setCurrentDirectory(std::filesystem::path(field));
    browser.open();
    current = owner;
}

std::optional<std::filesystem::path> takeBrowsedDirectory(const char* panel, FileBrowser& browser, BrowseOwner& current,
                                                          BrowseOwner owner, std::string& field) {
    if (current != owner || !browser.hasSelection()) {
        return std::nullopt;
    }
    std::filesystem::path chosen = browser.currentDirectory();
    if (!browser.selected().empty()) {
        chosen /= browser.selected();
    }
    browser.clearSelection();
    current = BrowseOwner::None;
    std::string text = chosen.string();
    if (text.size() > kMaxDirectoryText) {
        VIEWER_LOG_AS(panel, "File Path is over\n");
        return std::nullopt;
    }
    field = std::move(text);
    return chosen;
}

std::optional<std::filesystem::path> browseDirectory(const char* panel, const char* label, FileBrowser& browser,
                                                     BrowseOwner& current, BrowseOwner owner, std::string& field,
                                                     float scale, float fieldWidth, bool disabled) {
    ImGui::PushID(label);
    ImGui::BeginDisabled(disabled);
    if (ui::styledButton("Directory", ImVec2(80.0f * scale, 0.0f))) {
        openDirectoryBrowser(browser, current, owner, field);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(fieldWidth);
    // Read-only: the text changes only through the browser, so the buffer
    // is never written.
    ui::inputTextWithHint(label, "(Enter target path)", field.data(), field.size() + 1, ImGuiInputTextFlags_ReadOnly);
    return takeBrowsedDirectory(panel, browser, current, owner, field);
}

}  // namespace qor::viewer
