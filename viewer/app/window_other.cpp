/*
 * Draws the fixed Other window each frame: the SDK version text, Save and Reload buttons that call
 * the app's commands, and a button that hides or shows the control panel.
 */
#include "app/window_other.h"

#include "ui/widgets.h"

#include <sorrel/version.h>

#include <imgui.h>

namespace qor::viewer {

void OtherWindow::Draw(const PanelFrame& f) {
    const Layout& l = f.layout;
    ui::placeNextWindow(l.other);
    if (ui::beginWindow("Other", ui::kFixedWindowFlags, "Other")) {
        // Values line up in a column 200 scaled pixels in; buttons are 80 scaled pixels wide with
        // automatic height.
        const float x = l.px(200);
        const ImVec2 button(l.px(80), 0);
        ImGui::TextUnformatted("SDK Version");
        ImGui::SameLine(x);
        ui::text("SDK Version", SORREL_VERSION_STRING);

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Configuration");
        ImGui::SameLine(x);
        {
            // Each DisableIfLocked guard lives only inside its braces, so it covers one button;
            // Save and Reload are locked separately.
            DisableIfLocked locked(f.can, Control::SaveConfig);
            if (ui::styledButton("Save", button)) {
                app.saveConfig();
            }
        }
        ImGui::SameLine();
        {
            DisableIfLocked locked(f.can, Control::ReloadConfig);
            if (ui::styledButton("Reload", button)) {
                app.reloadConfig();
            }
        }

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Hide Control Panel");
        ImGui::SameLine(x);
        // One identity for both texts, so that the button keeps its state.
        if (ui::styledButton(f.state.panelHidden() ? "Show###Hide Control Panel" : "Hide###Hide Control Panel",
                             button)) {
            app.toggleControlPanel();
        }
    }
    // End is called whatever beginWindow returned, outside the if.
    ImGui::End();
}

}  // namespace qor::viewer
