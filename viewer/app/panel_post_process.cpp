/*
 * Keeps the lens stage's settings (distortion correction, the point cloud's origin, and the world
 * origin's offset and rotation) and draws their controls. Each setter checks and stores a value in
 * ProcessingState, then sends the matching LensConvThread message through
 * DeviceSession::notifyOpen. Offset and rotation both resend the whole placement that
 * originTransform builds from the stored settings. setPcdCoord also chooses the auxiliary line
 * style in ViewState and marks the point cloud camera's lines dirty. Draw reads the settings and
 * changes them only through these setters.
 */
#include "app/panel_post_process.h"

#include "app/stage_settings.h"
#include "render/draw_pcd.h"
#include "render/pcd_view.h"
#include "ui/widgets.h"

#include <sorrel/lens_conv_thread.h>

#include <algorithm>
#include <imgui.h>
#include <limits>
#include <numbers>

namespace qor::viewer {

namespace {

// The three tables are indexed by the same axis, 0 to 2, in the drawing loops.
constexpr const char* kAxes[] = {"X-axis", "Y-axis", "Z-axis"};
constexpr const char* kOffsetFields[] = {"##X-axis Origin Offset", "##Y-axis Origin Offset", "##Z-axis Origin Offset"};
constexpr const char* kRotationFields[] = {"##X-axis Rotation", "##Y-axis Rotation", "##Z-axis Rotation"};

}  // namespace

PostProcessPanel::PostProcessPanel(ProcessingState& s, ViewState& v, RendererSet& r, DeviceSession& d)
    : settings(s), view(v), render(r), device(d) {}

void PostProcessPanel::setDistortionEnable(bool enable) {
    settings.distortionEnable = enable;
    device.notifyOpen(kLensStage, LensConvThread::CorrectImages{enable});
}

void PostProcessPanel::setPcdCoord(int coord) {
    // Any value other than 1 becomes 0, the camera origin.
    settings.pcdCoord = coord == 1 ? 1 : 0;
    const bool world = settings.pcdCoord == 1;
    device.notifyOpen(kLensStage, LensConvThread::WorldCoordinates{world});
    // Rays suit the camera origin, the floor grid the world origin; a field
    // of view beyond 180 degrees keeps the grid.
    if (view.auxStyle != kLinesWideGrid) {
        // If the style is kLinesWideGrid it is kept; otherwise world coordinates choose kLinesGrid
        // and camera coordinates choose kLinesRays.
        view.auxStyle = world ? kLinesGrid : kLinesRays;
    }
    // With no point cloud renderer, only the settings and the view style change.
    if (const auto pcd = render.pointCloud()) {
        pcd->camera().markLinesDirty();
    }
}

void PostProcessPanel::setOriginOffset(std::size_t axis, int mm) {
    // An axis of 3 or more is ignored and nothing is sent.
    if (axis >= settings.offset.size()) {
        return;
    }
    // Clamped to int16, so 40000 mm is stored as 32767.
    settings.offset[axis] = std::clamp(mm, static_cast<int>(std::numeric_limits<std::int16_t>::min()),
                                       static_cast<int>(std::numeric_limits<std::int16_t>::max()));
    device.notifyOpen(kLensStage, LensConvThread::Placement{originTransform(settings)});
}

void PostProcessPanel::setRotation(std::size_t axis, float radians) {
    if (axis >= settings.rotation.size()) {
        return;
    }
    constexpr float pi = std::numbers::pi_v<float>;
    // Clamped to plus or minus pi, so 4.0 is stored as about 3.1416.
    settings.rotation[axis] = std::clamp(radians, -pi, pi);
    device.notifyOpen(kLensStage, LensConvThread::Placement{originTransform(settings)});
}

void PostProcessPanel::Draw(const PanelFrame& f) {
    if (!ui::header("Post Process")) {
        return;
    }
    const Layout& l = f.layout;
    {
        // This scope ends before the point cloud node, so the Distortion lock covers only the
        // distortion node.
        DisableIfLocked locked(f.can, Control::Distortion);
        if (ui::treeNode("Distortion")) {
            bool enable = settings.distortionEnable;
            if (ui::checkbox("Enable", &enable)) {
                setDistortionEnable(enable);
            }
            ui::treePop();
        }
    }

    // Lasts to the end of the function; its destructor also ends the disabled block when the node
    // is closed and the function returns early.
    DisableIfLocked locked(f.can, Control::PointCloudConversion);
    if (!ui::treeNode("Point Cloud Conversion")) {
        return;
    }
    int coord = settings.pcdCoord;
    bool picked = ui::radioButton("Camera Origin", &coord, 0);
    picked |= ui::radioButton("World Origin", &coord, 1);
    if (picked) {
        setPcdCoord(coord);
    }
    // The placement of the world origin means nothing for the camera origin.
    ImGui::BeginDisabled(settings.pcdCoord == 0);
    if (ui::treeNode("Origin Offset")) {
        for (std::size_t i = 0; i < 3; ++i) {
            const float fieldX = ui::fieldAfterLabel(kAxes[i], l.px(60));
            ImGui::TextUnformatted(kAxes[i]);
            ImGui::SameLine(fieldX);
            ImGui::SetNextItemWidth(l.px(140));
            int mm = settings.offset[i];
            // Both the step and the fast step are 100 mm.
            if (ui::inputInt(kOffsetFields[i], &mm, 100, 100)) {
                setOriginOffset(i, mm);
            }
            ImGui::SameLine();
            ImGui::TextUnformatted("(mm)");
        }
        ui::treePop();
    }
    if (ui::treeNode("Rotation")) {
        for (std::size_t i = 0; i < 3; ++i) {
            const float fieldX = ui::fieldAfterLabel(kAxes[i], l.px(60));
            ImGui::TextUnformatted(kAxes[i]);
            ImGui::SameLine(fieldX);
            ImGui::SetNextItemWidth(l.px(140));
            float radians = settings.rotation[i];
            // The slider shows degrees from -180 to 180 while the value it edits stays in radians,
            // and setRotation clamps it again.
            if (ui::sliderAngle(kRotationFields[i], &radians, -180.0f, 180.0f, "%.1fdeg",
                                ImGuiSliderFlags_AlwaysClamp)) {
                setRotation(i, radians);
            }
        }
        ui::treePop();
    }
    ImGui::EndDisabled();
    ui::treePop();
}

}  // namespace qor::viewer
