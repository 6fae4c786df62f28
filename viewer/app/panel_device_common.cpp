// Pieces the camera and playback sections of "Device Control" share: the
// forced-open "Control" node with its capture button, the information
// table and the directory fields.
#include "app/viewer_app.h"

#include "app/device_control_layout.h"
#include "app/widgets.h"

#include <imgui.h>

namespace qor::viewer {

bool ViewerApp::drawControlNode(const char* label) {
    // Forced open while a device was just opened; closing it ends that.
    if (window.controlHeaderOpenRequest) {
        ImGui::SetNextItemOpen(true);
    }
    const bool open = ImGui::TreeNode(label);
    if (!open) {
        window.controlHeaderOpenRequest = false;
    }
    return open;
}

void ViewerApp::drawCaptureButton(bool running) {
    const ImVec2 size(deviceControlLayout(window.layout).value, 0);
    if (running) {
        if (styledButton("Stop Capture", size)) {
            stopCapture();
        }
    } else if (styledButton("Start Capture", size)) {
        if (device.playbackTarget()) {
            startPlayback();
        } else {
            startCapture();
        }
    }
}

void ViewerApp::drawInformation() {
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
        ImGui::TextUnformatted(mode.infoRows[i].c_str());
    }
    ImGui::EndTable();
}

std::optional<std::filesystem::path> ViewerApp::browseDirectory(const char* label, const std::filesystem::path& field,
                                                                DirectoryOwner owner, bool disabled) {
    const DeviceControlLayout m = deviceControlLayout(window.layout);
    FileBrowser& browser = window.directoryBrowser;
    ImGui::PushID(label);
    ImGui::BeginDisabled(disabled);
    if (styledButton("Directory", ImVec2(m.directoryButton, 0))) {
        openDirectoryBrowser(browser, control.directoryOwner, owner, field);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    std::optional<std::filesystem::path> chosen = takeDirectoryChoice(browser, control.directoryOwner, owner);

    // Read-only: a directory changes only through the browser or the
    // configuration. A choice shows from the next frame, once its owner
    // took it.
    std::string text = field.string();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(m.directoryField);
    ImGui::InputTextWithHint(label, "(Enter target path)", text.data(), text.size() + 1,
                             ImGuiInputTextFlags_ReadOnly);
    return chosen;
}

}  // namespace qor::viewer
