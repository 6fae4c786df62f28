#include "app/image_windows.h"

#include "ui/widgets.h"

#include <imgui.h>

#include <string>

namespace qor::viewer {

void ImageWindowsPanel::Draw(const PanelFrame& f) {
    const Layout& l = f.layout;
    for (std::size_t i = 0; i < 2; ++i) {
        const WindowKind kind = view.windows.kinds[i];
        ui::placeNextWindow(l.image[i]);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse;
        // One window identity per slot: the title changes with the kind.
        const std::string title =
            std::string(windowTitle(kind, f.state.snapshotMode())) + "###Image" + std::to_string(i);
        const std::string scope = "Image " + std::to_string(i);
        if (ui::beginWindow(title.c_str(), flags, scope.c_str())) {
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            view.imageOrigin[i] = {origin.x, origin.y};
            if (kind == WindowKind::Depth || kind == WindowKind::Ir) {
                drawImage(i, *render.all()[kind == WindowKind::Depth ? kDrawDepth : kDrawIr]);
            } else if (kind == WindowKind::PointCloud) {
                drawPointCloud(i);
            }
        }
        ImGui::End();
    }
}

void ImageWindowsPanel::DrawCursorWindow(const PanelFrame& f) {
    ui::placeNextWindow(f.layout.cursor);
    if (ui::beginWindow("Cursor position value", ui::kFixedWindowFlags, "Cursor position value")) {
        drawCursorMonitor();
    }
    ImGui::End();
}

}  // namespace qor::viewer
