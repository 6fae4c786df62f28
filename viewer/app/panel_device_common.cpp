#include "app/panel_device_common.h"

#include "app/device_control_layout.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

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
    for (std::size_t i = 0; i < kInfoRows; ++i) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(kInfoLabels[i]);
        ImGui::TableNextColumn();
        ui::text(kInfoLabels[i], rows[i].c_str());
    }
    ImGui::EndTable();
}

std::optional<std::filesystem::path> drawDirectoryField(const char* label, const std::filesystem::path& field,
                                                        BrowseOwner owner, bool disabled, FileBrowser& browser,
                                                        BrowseOwner& browserOwner, const Layout& layout) {
    // The field shows the path; a choice shows from the next frame, once
    // its owner took it.
    std::string text = field.string();
    return browseDirectory("drawDirectoryField", label, browser, browserOwner, owner, text,
                           static_cast<float>(layout.scale), deviceControlLayout(layout).directoryField, disabled);
}

}  // namespace qor::viewer
