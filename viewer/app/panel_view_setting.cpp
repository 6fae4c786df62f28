// "View Setting": depth colour range with its colour bar, grey tone, the
// view of the image windows (and the RAW window), the point-cloud view's
// settings and the window size.
#include "app/viewer_app.h"

#include "app/widgets.h"
#include "render/image_texture.h"
#include "render/pcd_camera.h"

#include <imgui.h>

namespace qor::viewer {

namespace {

struct ViewPointButton {
    const char* label;
    int preset;  // PcdViewType
};
constexpr ViewPointButton kViewPoints[] = {
    {"Front", kViewFront}, {"Top", kViewTop}, {"Left", kViewLeft}, {"Right", kViewRight}};

constexpr ImGuiSliderFlags kClamp = ImGuiSliderFlags_AlwaysClamp;

}  // namespace

void ViewerApp::drawViewSetting() {
    if (!ImGui::CollapsingHeader("View Setting")) {
        return;
    }
    const Layout& l = window.layout;
    const float p = l.panelWidth;

    if (ImGui::TreeNode("Depth Color")) {
        ImGui::TextUnformatted(panel.rangeMinText.c_str());
        ImGui::SameLine(p - 4.0f - l.px(58));
        ImGui::TextUnformatted(panel.rangeMaxText.c_str());
        // The bar changes with the range only: uploaded then, shown always.
        const int barW = panel.colorBarWidth;
        const int barH = panel.colorBarHeight;
        if (window.window != nullptr) {
            if (panel.colorBarChanged && uploadRgbaTexture(window.textures[2], view.colorBar, barW, barH)) {
                panel.colorBarChanged = false;
            }
            showTexture(window.textures[2], barW, barH);
        } else {
            ImGui::Dummy(ImVec2(static_cast<float>(barW), static_cast<float>(barH)));
        }
        ImGui::SetNextItemWidth(l.px(130));
        ImGui::BeginDisabled(view.minBounds[0] == view.minBounds[1]);
        int colorMin = view.colorMin;
        if (ImGui::DragInt("##Depth Color Min", &colorMin, 100.0f, view.minBounds[0], view.minBounds[1], "Min : %u mm",
                           kClamp)) {
            setDepthColorMin(colorMin);
        }
        ImGui::EndDisabled();
        ImGui::SameLine(p - 4.0f - l.px(130));
        ImGui::SetNextItemWidth(l.px(130));
        ImGui::BeginDisabled(view.maxBounds[0] == view.maxBounds[1]);
        int colorMax = view.colorMax;
        if (ImGui::DragInt("##Depth Color Max", &colorMax, 100.0f, view.maxBounds[0], view.maxBounds[1], "Max : %u mm",
                           kClamp)) {
            setDepthColorMax(colorMax);
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Grayscale Color")) {
        float gain = view.gain;
        float gamma = view.gamma;
        ImGui::TextUnformatted("Gain");
        ImGui::SameLine(l.px(100));
        ImGui::SetNextItemWidth(l.px(130));
        bool changed = ImGui::SliderFloat("##Gain", &gain, 0.1f, 50.0f, "%.1f", kClamp);
        ImGui::TextUnformatted("Gamma");
        ImGui::SameLine(l.px(100));
        ImGui::SetNextItemWidth(l.px(130));
        changed |= ImGui::SliderFloat("##Gamma", &gamma, 0.1f, 5.0f, "%.1f", kClamp);
        if (changed) {
            setGrayTone(gain, gamma);
        }
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("View Image")) {
        ImGui::SetNextItemWidth(p - 33.0f);
        std::uint16_t index = view.viewIndex;
        if (drawCombo("##View Image", view.viewLines, index, view.viewKinds.empty())) {
            selectViewImage(index);
        }
        // The RAW window's close button only hides it; this brings it back.
        ImGui::BeginDisabled(!rawWindowShowable());
        if (styledButton("Show RAW Images", ImVec2(l.px(130), 0))) {
            showRawWindow();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Point Cloud")) {
        if (ImGui::TreeNode("Auxiliary line")) {
            bool enable = view.auxLines;
            if (ImGui::Checkbox("Enable", &enable)) {
                setAuxLines(enable);
            }
            ImGui::BeginDisabled(!view.auxLines);
            ImGui::TextUnformatted("Gird Interval");
            ImGui::SameLine(l.px(100));
            ImGui::SetNextItemWidth(l.px(80));
            int interval = view.gridInterval;
            if (ImGui::DragInt("##Gird Interval", &interval, 10.0f, 100, 10000, "%u", kClamp)) {
                setGridInterval(interval);
            }
            ImGui::SameLine();
            ImGui::TextUnformatted("(mm)");
            ImGui::EndDisabled();
            ImGui::TreePop();
        }
        if (ImGui::TreeNode("Point Color")) {
            int color = processing.pointColor;
            bool picked = ImGui::RadioButton("Depth Color", &color, 0);
            ImGui::BeginDisabled(!pointColorIrAllowed());
            picked |= ImGui::RadioButton("Grayscale(IR)", &color, 1);
            ImGui::EndDisabled();
            if (picked) {
                setPointColor(color);
            }
            ImGui::TreePop();
        }
        if (ImGui::TreeNode("View Point")) {
            for (const ViewPointButton& b : kViewPoints) {
                if (&b != kViewPoints) {
                    ImGui::SameLine();
                }
                if (styledButton(b.label, ImVec2(l.px(50), 0))) {
                    selectViewPoint(b.preset);
                }
            }
            ImGui::TreePop();
        }
        if (ImGui::TreeNode("Interleaving")) {
            bool enable = view.interleave;
            int distance = view.interleaveDistance;
            int step = view.interleaveStep;
            bool changed = ImGui::Checkbox("Enable", &enable);
            ImGui::BeginDisabled(!view.interleave);
            ImGui::TextUnformatted("Distance");
            ImGui::SameLine(l.px(100));
            ImGui::SetNextItemWidth(l.px(80));
            changed |= ImGui::DragInt("##Intlv Distance", &distance, 10.0f, -100000, 100000, "%d", kClamp);
            ImGui::SameLine();
            ImGui::TextUnformatted("(mm)");
            changed |= ImGui::RadioButton("Sampling from two pixels", &step, 2);
            changed |= ImGui::RadioButton("Sampling from four pixels", &step, 4);
            ImGui::EndDisabled();
            if (changed) {
                setInterleave(enable, distance, static_cast<std::uint8_t>(step));
            }
            ImGui::TreePop();
        }
        ImGui::TreePop();
    }

    // The size cannot change while a device is open.
    if (window.sizeLocked) {
        ImGui::SetNextItemOpen(false);
    }
    ImGui::BeginDisabled(window.sizeLocked);
    if (ImGui::TreeNode("Window Size")) {
        int mode = static_cast<int>(window.sizeMode);
        bool picked = ImGui::RadioButton("Default Size", &mode, 0);
        ImGui::SameLine();
        picked |= ImGui::RadioButton("Double Size", &mode, 1);
        if (picked) {
            setSizeMode(static_cast<SizeMode>(mode));
        }
        ImGui::TreePop();
    }
    ImGui::EndDisabled();
}

}  // namespace qor::viewer
