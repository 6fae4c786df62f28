/*
 * Draws the modal notice while its open flag is set, then the shared directory and file browsers,
 * every frame.
 */
#include "app/window_notice.h"

#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

void NoticeWindow::Draw(const PanelFrame& f) {
    if (notice.open) {
        ImGui::SetNextWindowSize(ImVec2(notice.rect.size.x, notice.rect.size.y));
        ImGui::SetNextWindowPos(ImVec2(notice.rect.pos.x, notice.rect.pos.y));
        // The popup is opened again each frame while the flag is set, so the modal stays until
        // Close clears the flag.
        ImGui::OpenPopup(notice.title.c_str());
        if (ui::beginPopupModal(notice.title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize,
                                notice.title.c_str())) {
            ui::text("Message", notice.message.c_str());
            if (!notice.detail.empty()) {
                ui::text("Detail", notice.detail.c_str());
            }
            if (ui::styledButton("Close", ImVec2(f.layout.px(130), 0))) {
                ImGui::CloseCurrentPopup();
                notice.open = false;
            }
            ImGui::EndPopup();
        }
    }
    // The browsers are displayed whether or not a notice is showing.
    window.directoryBrowser.display();
    window.fileBrowser.display();
}

}  // namespace qor::viewer
