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

std::optional<std::filesystem::path> ViewerApp::drawDirectoryField(const char* label, const std::filesystem::path& field,
                                                                BrowseOwner owner, bool disabled) {
    // The field shows the path; a choice shows from the next frame, once
    // its owner took it.
    std::string text = field.string();
    return viewer::browseDirectory("drawDirectoryField", label, window.directoryBrowser, window.directoryOwner, owner,
                                   text, static_cast<float>(window.layout.scale),
                                   deviceControlLayout(window.layout).directoryField, disabled);
}

}  // namespace qor::viewer
