/*
 * Draws the two fixed image windows and the cursor window at the rectangles Layout gives. Each
 * frame, for each slot, it records where the image starts on screen in view.imageOrigin, which
 * drawLegend uses to place the legend. The kind chosen in view.windows decides whether a
 * renderer's picture, the depth legend or the point cloud is shown.
 */
#include "app/image_windows.h"

#include "render/depth_legend.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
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
            // Stored before the image is drawn, so the legend drawn next uses this frame's origin.
            view.imageOrigin[i] = {origin.x, origin.y};
            if (kind == WindowKind::Depth || kind == WindowKind::Ir) {
                // Depth and IR share drawImage and differ only in the renderer index taken.
                drawImage(i, *render.all()[kind == WindowKind::Depth ? kDrawDepth : kDrawIr]);
                if (kind == WindowKind::Depth) {
                    drawLegend(i, l);
                }
            } else if (kind == WindowKind::PointCloud) {
                drawPointCloud(i);
            }
        }
        // End follows every beginWindow call, shown or not.
        ImGui::End();
    }
}

void ImageWindowsPanel::drawLegend(std::size_t slot, const Layout& l) {
    const ImageFormat& f = view.windows.formats[slot];
    // No legend while the slot's format is unknown (zero width or height).
    if (!view.legend || f.width == 0 || f.height == 0) {
        return;
    }
    // Over the top right corner of the image, as tall as fits.
    const float x1 = view.imageOrigin[slot].x + static_cast<float>(f.width);
    const float y0 = view.imageOrigin[slot].y;
    // At Double size a 640-pixel-high image gets a legend 320 high and 128 wide at its right edge.
    const float height = std::min(static_cast<float>(f.height), l.px(160));
    // colorMin and colorMax are narrowed to 16 bits for the legend's range.
    const RangeU16 range{static_cast<std::uint16_t>(view.colorMin), static_cast<std::uint16_t>(view.colorMax)};
    drawDepthLegend(ImGui::GetWindowDrawList(), *render.colors(), range, x1 - l.px(64), y0, x1, y0 + height);
}

void ImageWindowsPanel::DrawCursorWindow(const PanelFrame& f) {
    ui::placeNextWindow(f.layout.cursor);
    if (ui::beginWindow("Cursor position value", ui::kFixedWindowFlags, "Cursor position value")) {
        drawCursorMonitor();
    }
    ImGui::End();
}

}  // namespace qor::viewer
