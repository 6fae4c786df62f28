// "Post Process": distortion correction and the point cloud's coordinates
// (camera or world origin, with the world origin's offset and rotation) of
// the lens stage.
#include "app/viewer_app.h"

#include "render/draw_pcd.h"
#include "render/pcd_view.h"

#include <sorrel/lens_conv_thread.h>

#include <algorithm>
#include <imgui.h>
#include <limits>
#include <numbers>

namespace qor::viewer {

namespace {

constexpr const char* kAxes[] = {"X-axis", "Y-axis", "Z-axis"};
constexpr const char* kOffsetFields[] = {"##X-axis Origin Offset", "##Y-axis Origin Offset", "##Z-axis Origin Offset"};
constexpr const char* kRotationFields[] = {"##X-axis Rotation", "##Y-axis Rotation", "##Z-axis Rotation"};

}  // namespace

void ViewerApp::setDistortionEnable(bool enable) {
    processing.distortionEnable = enable;
    notifyOpenStage(kLensStage, LensConvThread::CorrectImages{processing.distortionEnable});
}

void ViewerApp::setPcdCoord(int coord) {
    processing.pcdCoord = coord == 1 ? 1 : 0;
    const bool world = processing.pcdCoord == 1;
    notifyOpenStage(kLensStage, LensConvThread::WorldCoordinates{world});
    // Rays suit the camera origin, the floor grid the world origin; a field
    // of view beyond 180 degrees keeps the grid.
    if (view.auxStyle != kLinesWideGrid) {
        view.auxStyle = world ? kLinesGrid : kLinesRays;
    }
    if (const auto pcd = render.pointCloud()) {
        pcd->camera().markLinesDirty();
    }
}

void ViewerApp::setOriginOffset(std::size_t axis, int mm) {
    if (axis >= processing.offset.size()) {
        return;
    }
    processing.offset[axis] = std::clamp(mm, static_cast<int>(std::numeric_limits<std::int16_t>::min()),
                                         static_cast<int>(std::numeric_limits<std::int16_t>::max()));
    if (device.opened) {
        sendOriginTransform();
    }
}

void ViewerApp::setRotation(std::size_t axis, float radians) {
    if (axis >= processing.rotation.size()) {
        return;
    }
    constexpr float pi = std::numbers::pi_v<float>;
    processing.rotation[axis] = std::clamp(radians, -pi, pi);
    if (device.opened) {
        sendOriginTransform();
    }
}

void ViewerApp::drawPostProcess() {
    if (!ImGui::CollapsingHeader("Post Process")) {
        return;
    }
    const Layout& l = window.layout;
    const bool sectionLocked = status.recording || status.snapshotMode;

    ImGui::BeginDisabled(sectionLocked || processing.distortionLocked);
    if (ImGui::TreeNode("Distortion")) {
        bool enable = processing.distortionEnable;
        if (ImGui::Checkbox("Enable", &enable)) {
            setDistortionEnable(enable);
        }
        ImGui::TreePop();
    }
    ImGui::EndDisabled();

    ImGui::BeginDisabled(sectionLocked);
    if (ImGui::TreeNode("Point Cloud Conversion")) {
        int coord = processing.pcdCoord;
        bool picked = ImGui::RadioButton("Camera Origin", &coord, 0);
        picked |= ImGui::RadioButton("World Origin", &coord, 1);
        if (picked) {
            setPcdCoord(coord);
        }
        const bool cameraOrigin = processing.pcdCoord == 0;
        ImGui::BeginDisabled(cameraOrigin);
        if (ImGui::TreeNode("Origin Offset")) {
            for (std::size_t i = 0; i < 3; ++i) {
                ImGui::TextUnformatted(kAxes[i]);
                ImGui::SameLine(l.px(60));
                ImGui::SetNextItemWidth(l.px(140));
                int mm = processing.offset[i];
                if (ImGui::InputInt(kOffsetFields[i], &mm, 100, 100)) {
                    setOriginOffset(i, mm);
                }
                ImGui::SameLine();
                ImGui::TextUnformatted("(mm)");
            }
            ImGui::TreePop();
        }
        if (ImGui::TreeNode("Rotation")) {
            for (std::size_t i = 0; i < 3; ++i) {
                ImGui::TextUnformatted(kAxes[i]);
                ImGui::SameLine(l.px(60));
                ImGui::SetNextItemWidth(l.px(140));
                float radians = processing.rotation[i];
                if (ImGui::SliderAngle(kRotationFields[i], &radians, -180.0f, 180.0f, "%.1fdeg",
                                       ImGuiSliderFlags_AlwaysClamp)) {
                    setRotation(i, radians);
                }
            }
            ImGui::TreePop();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }
    ImGui::EndDisabled();
}

}  // namespace qor::viewer
