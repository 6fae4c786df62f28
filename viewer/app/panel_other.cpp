// The "Other" window: the SDK version, saving and reloading the
// configuration, and hiding the control panel.
#include "app/viewer_app.h"

#include "app/widgets.h"

#include <sorrel/version.h>

#include <imgui.h>

namespace qor::viewer {

void ViewerApp::reloadConfig() {
    const std::filesystem::path previous = paths.playback;
    applyConfig();
    if (device.opened) {
        // The stages of the open device follow the reloaded settings, as
        // opening it would have pushed them.
        readStageLocks();
        pushStageSettings();
    }
    if (status.device == DeviceStatus::Stopped && device.playbackTarget()) {
        if (setDeviceProperty(CMD_PLAY_TARGET, &paths.playback)) {
            if (paths.playback != previous) {
                readDeviceInfo();  // another recording: its modes and formats
            }
            updatePlayInfo(true);
        } else {
            paths.playback = previous;  // the device still plays the one it had
        }
    }
}

void ViewerApp::toggleControlPanel() {
    window.panelHidden = !window.panelHidden;
    if (window.panelHidden) {
        locks.save = true;
        locks.reload = true;
    } else {
        locks.save = status.recording || status.snapshotMode;
        locks.reload = isActive(status.device);
    }
    updateLayout();
}

void ViewerApp::drawOtherWindow() {
    const Layout& l = window.layout;
    placeNextWindow(l.other);
    if (ImGui::Begin("Other", nullptr, kFixedWindowFlags)) {
        const float x = l.px(200);
        const ImVec2 button(l.px(80), 0);
        ImGui::TextUnformatted("SDK Version");
        ImGui::SameLine(x);
        ImGui::TextUnformatted(SORREL_VERSION_STRING);

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Configuration");
        ImGui::SameLine(x);
        ImGui::BeginDisabled(locks.save);
        if (styledButton("Save", button)) {
            saveConfig();
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::BeginDisabled(locks.reload);
        if (styledButton("Reload", button)) {
            reloadConfig();
        }
        ImGui::EndDisabled();

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Hide Control Panel");
        ImGui::SameLine(x);
        // One identity for both texts, so that the button keeps its state.
        if (styledButton(window.panelHidden ? "Show###Hide Control Panel" : "Hide###Hide Control Panel", button)) {
            toggleControlPanel();
        }
    }
    ImGui::End();
}

}  // namespace qor::viewer
