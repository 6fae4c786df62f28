/*
 * Implements the shared "Device Control" pieces: an open request that follows the device and is
 * ended by the first collapsed item, the capture button, the information table, and directory
 * fields whose refusals become notices.
 */
#include "app/panel_device_common.h"

#include "app/device_control_layout.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

// Acts only on a change: opening sets the request and closing clears it, so a device that stays
// open forces nothing open again.
void OpenRequest::follow(bool deviceOpen) {
    if (deviceOpen != wasOpen) {
        request = deviceOpen;
        wasOpen = deviceOpen;
    }
}

bool OpenRequest::header(const char* label) {
    if (request) {
        ImGui::SetNextItemOpen(true);
    }
    const bool open = ui::header(label);
    // A collapsed item ends the request for every later item, since all of them share the one
    // flag.
    request = request && open;
    return open;
}

bool OpenRequest::treeNode(const char* label) {
    if (request) {
        ImGui::SetNextItemOpen(true);
    }
    const bool open = ui::treeNode(label);
    request = request && open;
    return open;
}

bool drawCaptureButton(bool running, const Layout& layout) {
    return ui::styledButton(running ? "Stop Capture" : "Start Capture", ImVec2(deviceControlLayout(layout).value, 0));
}

void drawInformation(const InfoRows& rows) {
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("##information", 2, flags)) {
        return;
    }
    // One row per kInfoRows entry, with the wrapped label on the left and rows[i] on the right.
    for (std::size_t i = 0; i < kInfoRows; ++i) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // Long labels ("Camera Flying Pixel Filter") wrap within the column.
        ImGui::TextWrapped("%s", kInfoLabels[i]);
        ImGui::TableNextColumn();
        ui::text(kInfoLabels[i], rows[i].c_str());
    }
    ImGui::EndTable();
}

DirectoryChoice drawDirectoryField(const char* label, PathField kind, const std::filesystem::path& path,
                                   DirectoryFieldState& field, FileBrowser& browser, BrowseOwner& browserOwner,
                                   const Layout& layout) {
    // Record fields own the shared browser as Record, and every other kind as Playback.
    const BrowseOwner owner = kind == PathField::Record ? BrowseOwner::Record : BrowseOwner::Playback;
    return browseDirectory("drawDirectoryField", label, kind, path, field, browser, browserOwner, owner,
                           static_cast<float>(layout.scale), deviceControlLayout(layout).directoryField);
}

std::optional<std::filesystem::path> takeDirectoryChoice(DirectoryChoice choice, AppCommands& app,
                                                         const char* refused) {
    // The notice comes first; the chosen path, which may be empty, is moved out either way.
    if (!choice.refusal.empty()) {
        app.showNotice(NoticeKind::Attention, refused, choice.refusal);
    }
    return std::move(choice.chosen);
}

}  // namespace qor::viewer
