/*
 * Draws the "Target Device" header: a combo that selects a camera or the playback line, then
 * "Close Device" while a device is open or "Reload" otherwise. Draw forces the header open while
 * openRequest is set, and clears the request once the header is collapsed.
 */
#include "app/panel_target_device.h"

#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

void TargetDevicePanel::reload() {
    device.reload();
    if (device.cameraDevices.empty()) {
        app.showNotice(NoticeKind::Warning, "Camera device is not connected");
    }
}

void TargetDevicePanel::Draw(const PanelFrame& f) {
    if (openRequest) {
        ImGui::SetNextItemOpen(true);
    }
    if (!ui::header("Target Device")) {
        // Cleared only on collapse, so the forced opening holds for every frame until the user
        // folds the header.
        openRequest = false;
        return;
    }
    ImGui::SetNextItemWidth(f.layout.panelWidth - 10.0f);
    std::uint16_t line = device.targetLine();
    {
        DisableIfLocked locked(f.can, Control::TargetCombo);
        // Without a camera the list says so above the playback line.
        const ui::ComboNote none{device.cameraDevices.empty() ? "No camera found" : nullptr, 1};
        if (ui::drawCombo("##Target Device", device.targetNames, line, false, none) && line > 0) {
            app.selectTarget(line);
        }
    }
    ImGui::Indent();
    if (f.state.open()) {
        if (ui::styledButton("Close Device", ImVec2(f.layout.px(130), 0))) {
            app.closeDevice();
        }
    } else if (ui::styledButton("Reload")) {
        reload();
    }
    ImGui::Unindent();
}

}  // namespace qor::viewer
