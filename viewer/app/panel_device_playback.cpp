// "Device Control" for the playback device: the recording, capture with
// pause, speed, jumps and the progress slider, the mode and the
// information. Drawing only; what a control does is a ViewerApp operation
// (playback_controls.cpp).
#include "app/viewer_app.h"

#include "app/device_control_layout.h"
#include "app/digit_field.h"
#include "app/widgets.h"

#include <imgui.h>

namespace qor::viewer {

void ViewerApp::drawDevCtrlPlay() {
    const DeviceControlLayout m = deviceControlLayout(window.layout);
    if (drawControlNode("Target Path")) {
        if (auto dir = drawDirectoryField("##Playback Directory", paths.playback, BrowseOwner::Playback,
                                       status.playing)) {
            choosePlayTarget(*dir);
        }
        ImGui::TreePop();
    }

    if (drawControlNode("Control")) {
        drawCaptureButton(status.playing);
        drawPlayControls(m);
        // Not scaled: the text lines up under the buttons in both sizes.
        ImGui::Indent(32.0f);
        ImGui::TextUnformatted(status.playTime.text.c_str());
        ImGui::TextUnformatted("Playing framerate");
        ImGui::SameLine();
        ImGui::TextUnformatted(status.playingRate.c_str());
        ImGui::SameLine();
        ImGui::TextUnformatted("fps");
        ImGui::Unindent(32.0f);
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Motion Mode")) {
        // The playback device has exactly one mode: the recorded one.
        ImGui::TextUnformatted(mode.modeNames.empty() ? "" : mode.modeNames.front().c_str());
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Information##playback")) {
        drawInformation();
        ImGui::TreePop();
    }
}

void ViewerApp::drawPlayControls(const DeviceControlLayout& m) {
    const ImVec2 button(m.value, 0);
    ImGui::BeginDisabled(!status.playing || status.snapshotMode);
    ImGui::SameLine(m.valueX);
    if (styledButton("Pause", button)) {
        pausePlay();
    }

    ImGui::BeginDisabled(status.paused);
    if (styledButton("Slow Play", button)) {
        changePlaySpeed(false);
    }
    ImGui::SameLine(m.valueX);
    if (styledButton("Fast Play", button)) {
        changePlaySpeed(true);
    }
    ImGui::EndDisabled();

    if (styledButton("Jump Backward", button)) {
        jumpBy(false);
    }
    ImGui::SameLine(m.valueX);
    if (styledButton("Jump Forward", button)) {
        jumpBy(true);
    }

    // hours : minutes : seconds, then "Jump".
    bool edited = drawDigitField("##hour", control.jumpHours.data(), control.jumpHours.size(), m.jumpField);
    ImGui::SameLine(0.0f, m.jumpGap);
    ImGui::TextUnformatted(":");
    ImGui::SameLine(0.0f, m.jumpGap);
    edited |= drawDigitField("##minutes", control.jumpMinutes.data(), 3, m.jumpField);
    ImGui::SameLine(0.0f, m.jumpGap);
    ImGui::TextUnformatted(":");
    ImGui::SameLine(0.0f, m.jumpGap);
    edited |= drawDigitField("##seconds", control.jumpSeconds.data(), 3, m.jumpField);
    if (edited) {
        editJumpEntry();
    }
    ImGui::SameLine(m.jumpButtonX);
    if (styledButton("Jump", ImVec2(m.jumpButton, 0))) {
        jumpToEntry();
    }

    ImGui::SetNextItemWidth(m.wide);
    int percent = status.playTime.progress;
    if (ImGui::SliderInt("##Playtime", &percent, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp)) {
        seekProgress(percent);
    }
    ImGui::EndDisabled();
}

}  // namespace qor::viewer
