/*
 * Draws a camera's part of "Device Control" each frame and turns its controls into calls of the
 * panel's own operations or of AppCommands. The panel holds references to shared state (mode
 * records, paths, window, device session) and changes them in place. Sliders and combos edit those
 * records either directly or through a copy passed on to an operation. Which controls are usable
 * comes from the frame's Control locks, each held for the lifetime of a DisableIfLocked scope.
 * Only the "Control" node goes through the OpenRequest, so it alone is forced open after a device
 * opens.
 */
#include "app/panel_camera.h"

#include "app/device_control_layout.h"
#include "ui/digit_field.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>

namespace qor::viewer {

namespace {

// Lines are in combo order: trigger line i stands for trigger type i + 1, and suppression line i
// for mode i.
const std::vector<std::string> kTriggerNames{"Standalone", "Slave", "Master"};
const std::vector<std::string> kIntSuppNames{"Off", "Manual", "Auto"};

}  // namespace

CameraPanel::CameraPanel(AppState& s, ModeState& m, PathState& p, WindowState& w, DeviceSession& d, AppCommands& a)
    : state(s), mode(m), paths(p), window(w), device(d), app(a) {}

// The capture button toggles on the frame's capturing state: pressed while capturing it stops,
// otherwise it starts.
void CameraPanel::Draw(const PanelFrame& f, OpenRequest& opened) {
    const DeviceControlLayout m = deviceControlLayout(f.layout);
    if (opened.treeNode("Control")) {
        if (drawCaptureButton(f.state.capturing(), f.layout)) {
            if (f.state.capturing()) {
                app.stopCapture();
            } else {
                app.startCapture();
            }
        }
        ui::treePop();
    }

    if (ui::treeNode("Motion Mode")) {
        DisableIfLocked locked(f.can, Control::MotionMode);
        const auto current = f.state.mode().index;
        for (std::size_t i = 0; i < mode.modeNames.size(); ++i) {
            // Pushing the index keeps mode line IDs unique even when two names are equal; the
            // state's mode index marks the current line.
            ImGui::PushID(static_cast<int>(i));
            if (ui::selectable(mode.modeNames[i].c_str(), current == i)) {
                selectMode(i);
            }
            ImGui::PopID();
        }
        ui::treePop();
    }

    if (ui::treeNode("Information##device")) {
        drawInformation(mode.infoRows);
        ui::treePop();
    }

    {
        // A mode with fixed light times shows the node disabled and closed.
        DisableIfLocked locked(f.can, Control::LightTimesNode);
        // SetNextItemOpen(false) is repeated every frame while locked, so the node stays closed
        // even if it was open before.
        if (!f.can.enabled(Control::LightTimesNode)) {
            ImGui::SetNextItemOpen(false);
        }
        if (ui::treeNode("Light Times")) {
            drawLightTimes(f, m);
            ui::treePop();
        }
    }
    if (ui::treeNode("Threshold")) {
        drawThreshold(f, m);
        ui::treePop();
    }
    if (ui::treeNode("External Trigger")) {
        drawTrigger(f, m);
        ui::treePop();
    }
    if (ui::treeNode("Interference Suppression")) {
        drawIntSupp(f, m);
        ui::treePop();
    }
    if (ui::treeNode("Record")) {
        drawRecord(f, m);
        ui::treePop();
    }
}

void CameraPanel::drawLightTimes(const PanelFrame& f, const DeviceControlLayout& m) {
    LightTimesInfo& lt = mode.lightTimes;
    if (ImGui::BeginTable("##LightTimesRange", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("Minimum");
        ImGui::TableNextColumn();
        ImGui::Text("%u", static_cast<unsigned>(lt.min));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("Maximum");
        ImGui::TableNextColumn();
        ImGui::Text("%u", static_cast<unsigned>(lt.max));
        ImGui::EndTable();
    }
    {
        // Under auto exposure the camera chooses the light times.
        DisableIfLocked locked(f.can, Control::LightTimes);
        ImGui::BeginDisabled(mode.autoExposure);
        ImGui::SetNextItemWidth(m.wide);
        // The slider edits a copy. Only a change stores it in lightTimesShown and passes it on,
        // and AlwaysClamp keeps it within the mode's minimum and maximum.
        std::uint32_t shown = mode.lightTimesShown;
        if (ui::sliderScalar("##Light Times", ImGuiDataType_U32, &shown, &lt.min, &lt.max, "%u",
                             ImGuiSliderFlags_AlwaysClamp)) {
            mode.lightTimesShown = shown;
            changeLightTimes(shown);
        }
        ImGui::EndDisabled();
    }
    {
        DisableIfLocked locked(f.can, Control::AutoExposure);
        // The checkbox works on a copy, so mode.autoExposure changes only through
        // changeAutoExposure.
        bool ae = mode.autoExposure;
        if (ui::checkbox("Auto Exposure", &ae)) {
            changeAutoExposure(ae);
        }
    }
    ImGui::TextUnformatted("Frame Interval");
    ImGui::SameLine(m.valueX);
    // This lock lasts to the end of the function and covers the interval slider, which is usable
    // only under auto exposure.
    DisableIfLocked locked(f.can, Control::AEInterval);
    ImGui::BeginDisabled(!mode.autoExposure);
    ImGui::SetNextItemWidth(m.value);
    AEIntervalInfo& interval = mode.aeInterval;
    // interval.value is not written here; the changed frame count goes only to changeAEInterval.
    std::uint8_t frames = interval.value;
    if (ui::sliderScalar("##AEInterval", ImGuiDataType_U8, &frames, &interval.min, &interval.max, "%3u",
                         ImGuiSliderFlags_AlwaysClamp)) {
        changeAEInterval(frames);
    }
    ImGui::EndDisabled();
}

void CameraPanel::drawThreshold(const PanelFrame& f, const DeviceControlLayout& m) {
    DisableIfLocked locked(f.can, Control::Thresholds);
    ImGui::TextUnformatted("Dark");
    ImGui::SameLine(m.valueX);
    ImGui::SetNextItemWidth(m.value);
    SignalThresholdInfo& dark = mode.irDarkThreshold;
    // The slider only changes the stored value; "Set" sends it.
    ui::sliderScalar("##IrDarkThresh", ImGuiDataType_U16, &dark.value, &dark.min, &dark.max, "%4u",
                     ImGuiSliderFlags_AlwaysClamp);
    if (ui::styledButton("Set", ImVec2(m.value, 0))) {
        applyThresholds();
    }
}

void CameraPanel::drawTrigger(const PanelFrame& f, const DeviceControlLayout& m) {
    ImGui::SetNextItemWidth(m.wide);
    std::uint16_t type = static_cast<std::uint16_t>(std::clamp<int>(mode.triggerType, 1, 3) - 1);
    {
        DisableIfLocked locked(f.can, Control::TriggerType);
        if (ui::drawCombo("##ExtTrigger", kTriggerNames, type, false)) {
            selectTriggerType(type);
        }
    }
    DisableIfLocked locked(f.can, Control::TriggerOffset);
    ImGui::TextUnformatted("External Trigger Offset");
    ImGui::SetNextItemWidth(m.value);
    // The slider edits the stored offset directly. Its 0..25.5 matches a byte in tenths, as
    // readDeviceInfo reads it, and "Set" sends it.
    ui::sliderFloat("##ExtTriggerOffset", &mode.triggerOffset, 0.0f, 25.5f, "%2.1f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    ImGui::TextUnformatted("(us)");
    ImGui::SameLine();
    if (ui::styledButton("Set")) {
        applyTriggerOffset();
    }
}

void CameraPanel::drawIntSupp(const PanelFrame& f, const DeviceControlLayout& m) {
    // The combo and the slider only change the stored record; "Set" sends it.
    DisableIfLocked locked(f.can, Control::IntSupp);
    IntSuppInfo& supp = mode.intSupp;
    ImGui::TextUnformatted("Mode");
    ImGui::SameLine(m.valueX);
    ImGui::SetNextItemWidth(m.value);
    // A stored mode above 2 is shown as "Auto"; supp.mode is written only when the user picks a
    // line.
    std::uint16_t suppMode = std::min<std::uint16_t>(supp.mode, 2);
    if (ui::drawCombo("##IntSupp", kIntSuppNames, suppMode, false)) {
        supp.mode = static_cast<std::uint8_t>(suppMode);
    }
    ImGui::TextUnformatted("Manual Param");
    ImGui::SameLine(m.valueX);
    ImGui::SetNextItemWidth(m.value);
    ui::sliderScalar("##IntSuppManParam", ImGuiDataType_U8, &supp.manual.value, &supp.manual.min, &supp.manual.max,
                     "%3u", ImGuiSliderFlags_AlwaysClamp);
    if (ui::styledButton("Set", ImVec2(m.value, 0))) {
        applyIntSupp();
    }
}

void CameraPanel::drawRecord(const PanelFrame& f, const DeviceControlLayout& m) {
    // The Record lock covers the whole section; the directory and length fields have their own
    // locks inside it.
    DisableIfLocked node(f.can, Control::Record);
    {
        DisableIfLocked locked(f.can, Control::RecordDirectory);
        // A refused typed path shows the kDirectoryRefused notice with its reason; paths.record
        // changes only when a directory was chosen.
        if (auto dir = takeDirectoryChoice(drawDirectoryField("##Record Directory", PathField::Record, paths.record,
                                                              recordDirectory, window.directoryBrowser,
                                                              window.directoryOwner, f.layout),
                                           app, kDirectoryRefused)) {
            paths.record = *dir;
        }
    }
    {
        DisableIfLocked locked(f.can, Control::RecordLength);
        ImGui::TextUnformatted("Length");
        ImGui::SameLine(m.lengthX);
        // The field edits recordLength in place; editRecordLength runs only when the field reports
        // an edit.
        if (ui::drawDigitField("(sec)", recordLength.data(), recordLength.size(), m.lengthField)) {
            editRecordLength();
        }
    }
    // The button follows the recording state: Stop goes to AppCommands, Start to the panel's
    // startRecord, which reads the length field.
    if (f.state.recording()) {
        if (ui::styledButton("Stop Record", ImVec2(m.value, 0))) {
            app.stopRecord();
        }
    } else if (ui::styledButton("Start Record", ImVec2(m.value, 0))) {
        startRecord();
    }
}

}  // namespace qor::viewer
