/*
 * Draws the "View Setting" tree nodes and sends each edited value through a setter member instead
 * of writing it in place, so the same setters serve callers outside Draw. Each widget edits a
 * local copy of a ViewState or ProcessingState value, and the setter runs only when the widget
 * reports a change. drawDepthColor caches the range texts and the colour-bar upload, and rebuilds
 * them only when the mode range or the bar version differs from what was last used. Locks come
 * from the frame's permissions through DisableIfLocked scopes.
 */
#include "app/panel_view_setting.h"

#include "app/depth_colors.h"
#include "app/depth_drag.h"
#include "render/image_texture.h"
#include "render/pcd_camera.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>

namespace qor::viewer {

namespace {

// One "View Point" button: its label and the preset handed to selectViewPoint.
struct ViewPointButton {
    const char* label;
    int preset;  // PcdViewType
};
constexpr ViewPointButton kViewPoints[] = {
    {"Front", kViewFront}, {"Top", kViewTop}, {"Left", kViewLeft}, {"Right", kViewRight}};

// Clamps typed values to the range as well as dragged ones.
constexpr ImGuiSliderFlags kClamp = ImGuiSliderFlags_AlwaysClamp;

}  // namespace

ViewSettingPanel::ViewSettingPanel(const AppState& s, ViewState& v, ProcessingState& p, WindowState& w,
                                   RendererSet& r, std::unique_ptr<RawWindowPort>& raw, DeviceSession& d,
                                   AppCommands& a)
    : state(s), view(v), processing(p), window(w), render(r), rawWindow(raw), device(d), app(a) {}

void ViewSettingPanel::Draw(const PanelFrame& f) {
    if (!ui::header("View Setting")) {
        return;
    }
    const Layout& l = f.layout;
    const float p = l.panelWidth;

    if (ui::treeNode("Depth Color")) {
        drawDepthColor(f);
        ui::treePop();
    }

    if (ui::treeNode("Grayscale Color")) {
        // Both values are copied so that one setGrayTone call carries gain and gamma when either
        // slider moved this frame.
        float gain = view.gain;
        float gamma = view.gamma;
        ImGui::TextUnformatted("Gain");
        ImGui::SameLine(l.px(100));
        ImGui::SetNextItemWidth(l.px(130));
        bool changed = ui::sliderFloat("##Gain", &gain, 0.1f, 50.0f, "%.1f", kClamp);
        ImGui::TextUnformatted("Gamma");
        ImGui::SameLine(l.px(100));
        ImGui::SetNextItemWidth(l.px(130));
        changed |= ui::sliderFloat("##Gamma", &gamma, 0.1f, 5.0f, "%.1f", kClamp);
        if (changed) {
            setGrayTone(gain, gamma);
        }
        ui::treePop();
    }

    if (ui::treeNode("View Image")) {
        ImGui::SetNextItemWidth(p - 33.0f);
        std::uint16_t index = view.viewIndex;
        {
            DisableIfLocked locked(f.can, Control::ViewImage);
            if (ui::drawCombo("##View Image", view.viewLines, index, false)) {
                selectViewImage(index);
            }
        }
        // The RAW window's close button only hides it; this brings it back.
        ImGui::BeginDisabled(!rawWindowShowable());
        if (ui::styledButton("Show RAW Images", ImVec2(l.px(130), 0))) {
            showRawWindow();
        }
        ImGui::EndDisabled();
        ui::treePop();
    }

    if (ui::treeNode("Point Cloud")) {
        drawPointCloud(f);
        ui::treePop();
    }

    // The size cannot change while a device is open: drawn closed then.
    DisableIfLocked locked(f.can, Control::WindowSize);
    // Applied every frame while locked, so a node the user opened earlier folds as soon as a
    // device opens.
    if (!f.can.enabled(Control::WindowSize)) {
        ImGui::SetNextItemOpen(false);
    }
    if (ui::treeNode("Window Size")) {
        // radioButton writes the picked button's value, 0 or 1, into an int, so sizeMode goes
        // through an int and is cast back.
        int mode = static_cast<int>(window.sizeMode);
        bool picked = ui::radioButton("Default Size", &mode, 0);
        ImGui::SameLine();
        picked |= ui::radioButton("Double Size", &mode, 1);
        if (picked) {
            app.setSizeMode(static_cast<SizeMode>(mode));
        }
        ui::treePop();
    }
}

void ViewSettingPanel::drawDepthColor(const PanelFrame& f) {
    const Layout& l = f.layout;
    const float p = l.panelWidth;
    // The texts are rebuilt only when the mode range differs from textRange, the range they were
    // built from; its initial {1, 0} makes the first draw rebuild them for any other range.
    if (textRange.min != view.modeRange.min || textRange.max != view.modeRange.max) {
        const auto texts = rangeTexts(view.modeRange);
        rangeMinText = texts[0];
        rangeMaxText = texts[1];
        textRange = view.modeRange;
    }
    ImGui::TextUnformatted(rangeMinText.c_str());
    ImGui::SameLine(p - 4.0f - l.px(58));
    ImGui::TextUnformatted(rangeMaxText.c_str());
    // The bar changes with the range only: uploaded then, shown always.
    const auto [barW, barH] = colorBarSize(l.scale);
    if (window.window != nullptr) {
        // uploadedBar starts at the largest uint64, so the first draw with a window uploads; it
        // takes the new version only when the upload succeeds, so a failed upload is tried again
        // next frame.
        if (uploadedBar != view.colorBarVersion &&
            uploadRgbaTexture(window.textures[2], view.colorBar, barW, barH)) {
            uploadedBar = view.colorBarVersion;
        }
        showTexture(window.textures[2], barW, barH);
    } else {
        // No window means no texture; the dummy takes the same space so the drag controls below
        // stay in place.
        ImGui::Dummy(ImVec2(static_cast<float>(barW), static_cast<float>(barH)));
    }
    // Each control is disabled while its bounds meet. A drag moves 1 mm per
    // pixel, 10 with Shift, 100 with Ctrl; a double click types a value.
    const ImGuiIO& io = ImGui::GetIO();
    const float speed = depthDragSpeed(io.KeyShift, io.KeyCtrl);
    ImGui::SetNextItemWidth(l.px(130));
    ImGui::BeginDisabled(view.minBounds[0] == view.minBounds[1]);
    // dragInt edits an int, and the clamp keeps it within minBounds, so setDepthColorMin gets a
    // value inside its control's bounds.
    int colorMin = view.colorMin;
    if (ui::dragInt("##Depth Color Min", &colorMin, speed, view.minBounds[0], view.minBounds[1], "Min : %u mm",
                    kClamp)) {
        setDepthColorMin(colorMin);
    }
    ImGui::EndDisabled();
    ImGui::SameLine(p - 4.0f - l.px(130));
    ImGui::SetNextItemWidth(l.px(130));
    ImGui::BeginDisabled(view.maxBounds[0] == view.maxBounds[1]);
    int colorMax = view.colorMax;
    if (ui::dragInt("##Depth Color Max", &colorMax, speed, view.maxBounds[0], view.maxBounds[1], "Max : %u mm",
                    kClamp)) {
        setDepthColorMax(colorMax);
    }
    ImGui::EndDisabled();
    ui::checkbox("Legend", &view.legend);
}

void ViewSettingPanel::setPointSize(int px) {
    // Clamped here as well as by the slider, since callers outside Draw may pass any int; a value
    // below kPcdPointSizeMin becomes kPcdPointSizeMin.
    view.pcdView.pointSize = std::clamp(px, kPcdPointSizeMin, kPcdPointSizeMax);
    // The dots are drawn by the GPU with the size as a uniform: the frame's
    // draw data alone does not show the change.
    window.frameChange.invalidate();
}

void ViewSettingPanel::drawPointCloud(const PanelFrame& f) {
    const Layout& l = f.layout;
    if (ui::treeNode("Auxiliary line")) {
        bool enable = view.auxLines;
        if (ui::checkbox("Enable", &enable)) {
            setAuxLines(enable);
        }
        ImGui::BeginDisabled(!view.auxLines);
        const float fieldX = ui::fieldAfterLabel("Grid Interval", l.px(100));
        ImGui::TextUnformatted("Grid Interval");
        ImGui::SameLine(fieldX);
        ImGui::SetNextItemWidth(l.px(80));
        int interval = view.gridInterval;
        // Moves 10 mm per pixel, clamped to 100-10000 mm, the range setGridInterval takes.
        if (ui::dragInt("##Gird Interval", &interval, 10.0f, 100, 10000, "%u", kClamp)) {
            setGridInterval(interval);
        }
        ImGui::SameLine();
        ImGui::TextUnformatted("(mm)");
        ImGui::EndDisabled();
        ui::treePop();
    }
    if (ui::treeNode("Point Color")) {
        int color = processing.pointColor;
        bool picked = ui::radioButton("Depth Color", &color, 0);
        {
            // Only the IR choice is locked (when the mode has depth-only points); "Depth Color"
            // stays pickable.
            DisableIfLocked locked(f.can, Control::IrPointColor);
            picked |= ui::radioButton("Grayscale(IR)", &color, 1);
        }
        if (picked) {
            setPointColor(color);
        }
        ui::treePop();
    }
    if (ui::treeNode("Point Size")) {
        int size = view.pcdView.pointSize;
        ImGui::SetNextItemWidth(l.px(130));
        if (ui::sliderInt("##Point Size", &size, kPcdPointSizeMin, kPcdPointSizeMax, "%d px", kClamp)) {
            setPointSize(size);
        }
        ui::treePop();
    }
    if (ui::treeNode("View Point")) {
        for (const ViewPointButton& b : kViewPoints) {
            // Every button after the first goes on the same line, found by comparing its address
            // with the array's start.
            if (&b != kViewPoints) {
                ImGui::SameLine();
            }
            if (ui::styledButton(b.label, ImVec2(l.px(50), 0))) {
                selectViewPoint(b.preset);
            }
        }
        ui::treePop();
    }
    if (ui::treeNode("Interleaving")) {
        bool enable = view.interleave;
        int distance = view.interleaveDistance;
        int step = view.interleaveStep;
        // All values are gathered first so that one setInterleave call carries the whole setting
        // when any of them changed.
        bool changed = ui::checkbox("Enable", &enable);
        ImGui::BeginDisabled(!view.interleave);
        const float fieldX = ui::fieldAfterLabel("Distance", l.px(100));
        ImGui::TextUnformatted("Distance");
        ImGui::SameLine(fieldX);
        ImGui::SetNextItemWidth(l.px(80));
        changed |= ui::dragInt("##Intlv Distance", &distance, 10.0f, -100000, 100000, "%d", kClamp);
        ImGui::SameLine();
        ImGui::TextUnformatted("(mm)");
        // The radio buttons only write 2 or 4 into step, which fits the uint8_t cast below.
        changed |= ui::radioButton("Sampling from two pixels", &step, 2);
        changed |= ui::radioButton("Sampling from four pixels", &step, 4);
        ImGui::EndDisabled();
        if (changed) {
            setInterleave(enable, distance, static_cast<std::uint8_t>(step));
        }
        ui::treePop();
    }
}

}  // namespace qor::viewer
