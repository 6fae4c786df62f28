/*
 * Draws a panel's "Directory" button and its path field, and brings back what either one produced.
 * The button points the shared browser at the field's path and makes `owner` the field that gets
 * the answer. Each frame the field is refilled from `path` unless it is being edited, showing the
 * whole path or only its tail. A typed path is checked when the field is left. A browser choice is
 * taken only by the owner that opened it, so the function can run every frame for several fields.
 */
#include "app/browse_directory.h"

#include "app/text_field.h"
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
    // Checking the owner first leaves a selection made for another field in the browser until its
    // owner takes it.
    if (current != owner || !browser.hasSelection()) {
        return std::nullopt;
    }
    std::filesystem::path chosen = browser.currentDirectory();
    if (!browser.selected().empty()) {
        chosen /= browser.selected();
    }
    // Clearing before the length check drops a path that is too long instead of refusing it again
    // on every frame.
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

namespace {

// While the field is edited after a keyboard entry showed the path's end:
// the whole path replaces it once.
int putWholePath(ImGuiInputTextCallbackData* data) {
    // With ImGuiInputTextCallbackAlways this runs every frame while the box is active, but it
    // swaps the text only once per activation.
    auto* field = static_cast<DirectoryFieldState*>(data->UserData);
    if (field->wantWhole) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, field->path.c_str());
        field->wantWhole = false;
    }
    return 0;
}

}  // namespace

DirectoryChoice browseDirectory(const char* panel, const char* label, PathField kind, const std::filesystem::path& path,
                                DirectoryFieldState& field, FileBrowser& browser, BrowseOwner& current,
                                BrowseOwner owner, float scale, float fieldWidth) {
    const std::string whole = path.string();
    ImGui::PushID(label);
    if (ui::styledButton("Directory", ImVec2(80.0f * scale, 0.0f))) {
        openDirectoryBrowser(browser, current, owner, whole);
    }
    ImGui::PopID();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(fieldWidth);
    if (!field.editing) {
        // Hovered (about to be clicked): the whole path, so that editing
        // starts from it; otherwise its end as far as it fits.
        field.path = whole;
        // `hovered` comes from the last frame, so the whole path is already in the box when a
        // click activates it.
        field.whole = field.hovered;
        const float room = fieldWidth - 2.0f * ImGui::GetStyle().FramePadding.x;
        const std::string shown = field.whole ? whole : pathTailForWidth(whole, room, [](std::string_view s) {
            return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x;
        });
        setText(field.text, shown);
    }
    // Named with the whole path while not edited: the field's value.
    ui::inputTextWithHint(label, "(Enter target path)", field.text.data(), field.text.size(),
                          ImGuiInputTextFlags_CallbackAlways, &putWholePath, &field,
                          field.editing ? nullptr : whole.c_str());
    field.hovered = ImGui::IsItemHovered();
    // Activated while still showing the tail, for example by keyboard focus, so the callback puts
    // in the whole path.
    if (ImGui::IsItemActivated() && !field.whole) {
        field.wantWhole = true;
    }
    field.editing = ImGui::IsItemActive();
    if (field.hovered && !whole.empty()) {
        ui::itemTip(whole.c_str());
    }

    DirectoryChoice choice;
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        const PathEntry entry = enterDirectory(kind, field.text.data());
        if (!entry.accepted()) {
            choice.refusal = cleanTypedPath(field.text.data()) + ": " + entry.refusal;
        } else if (entry.path != path) {
            choice.chosen = entry.path;
        }
    }
    // `browsed` is only a copy of `whole`, and the caller applies `chosen`, after which the next
    // frame refills the box from the new path.
    std::string browsed = whole;
    if (auto dir = takeBrowsedDirectory(panel, browser, current, owner, browsed)) {
        choice.chosen = std::move(dir);
    }
    return choice;
}

}  // namespace qor::viewer
