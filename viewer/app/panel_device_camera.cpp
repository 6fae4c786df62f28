// "Device Control" for a camera: capture, motion mode, information, light
// times and auto exposure, thresholds, external trigger, interference
// suppression and recording. Drawing only; what a control does is a
// ViewerApp operation (camera_controls.cpp, recording.cpp).
#include "app/viewer_app.h"

#include "app/device_control_layout.h"
#include "app/digit_field.h"
#include "app/widgets.h"

#include <imgui.h>

#include <algorithm>

namespace qor::viewer {

namespace {

const std::vector<std::string> kTriggerNames{"Standalone", "Slave", "Master"};
const std::vector<std::string> kIntSuppNames{"Off", "Manual", "Auto"};

}  // namespace

// Draws the camera section from status and mode flags. settingsLocked disables the mode, trigger
// and auto-exposure choices; snapshotMode disables thresholds, interference suppression, light
// times and recording; noLightTimes disables the whole light-times node. Every control calls a
// ViewerApp operation, and the BeginDisabled and EndDisabled calls nest and must pair within the
// frame.
void ViewerApp::drawDevCtrlCam() {
    const DeviceControlLayout m = deviceControlLayout(window.layout);
    if (drawControlNode("Control")) {
        drawCaptureButton(status.capturing);
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Motion Mode")) {
        ImGui::BeginDisabled(status.settingsLocked);
        // Lines come from mode.modeNames in list order, so the current line is
        // mode.currentModeIndex; the pushed index keeps equal names apart.
        for (std::size_t i = 0; i < mode.modeNames.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(mode.modeNames[i].c_str(), i == mode.currentModeIndex)) {
                selectMode(i);
            }
            ImGui::PopID();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Information##device")) {
        drawInformation();
        ImGui::TreePop();
    }

    // The EndDisabled after the node pairs with this call whether or not the node opened; while
    // disabled, the node is also forced closed every frame.
    ImGui::BeginDisabled(mode.noLightTimes);
    if (mode.noLightTimes) {
        ImGui::SetNextItemOpen(false);
    }
    if (ImGui::TreeNode("Light Times")) {
        drawLightTimes(m);
        ImGui::TreePop();
    }
    ImGui::EndDisabled();

    if (ImGui::TreeNode("Threshold")) {
        ImGui::BeginDisabled(status.snapshotMode);
        ImGui::TextUnformatted("Dark");
        ImGui::SameLine(m.valueX);
        ImGui::SetNextItemWidth(m.value);
        // The slider writes dark.value directly; nothing is sent until "Set" calls
        // applyThresholds.
        SignalThresholdInfo& dark = mode.irDarkThreshold;
        ImGui::SliderScalar("##IrDarkThresh", ImGuiDataType_U16, &dark.value, &dark.min, &dark.max, "%4u",
                            ImGuiSliderFlags_AlwaysClamp);
        if (styledButton("Set", ImVec2(m.value, 0))) {
            applyThresholds();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("External Trigger")) {
        ImGui::BeginDisabled(status.settingsLocked);
        ImGui::SetNextItemWidth(m.wide);
        // A slave camera refuses every other trigger type.
        std::uint16_t type = static_cast<std::uint16_t>(std::clamp<int>(mode.triggerType, 1, 3) - 1);
        if (drawCombo("##ExtTrigger", kTriggerNames, type, mode.slave)) {
            selectTriggerType(type);
        }
        ImGui::TextUnformatted("External Trigger Offset");
        ImGui::SetNextItemWidth(m.value);
        // The offset is edited in place. 25.5 is the largest byte value in tenths, and "Set" sends
        // it.
        ImGui::SliderFloat("##ExtTriggerOffset", &mode.triggerOffset, 0.0f, 25.5f, "%2.1f",
                           ImGuiSliderFlags_AlwaysClamp);
        ImGui::SameLine();
        ImGui::TextUnformatted("(us)");
        ImGui::SameLine();
        if (styledButton("Set")) {
            applyTriggerOffset();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Interference Suppression")) {
        ImGui::BeginDisabled(status.snapshotMode);
        IntSuppInfo& supp = mode.intSupp;
        ImGui::TextUnformatted("Mode");
        ImGui::SameLine(m.valueX);
        ImGui::SetNextItemWidth(m.value);
        // Modes above 2 show as "Auto"; supp.mode is overwritten only when a line is picked.
        std::uint16_t suppMode = std::min<std::uint16_t>(supp.mode, 2);
        if (drawCombo("##IntSupp", kIntSuppNames, suppMode, false)) {
            supp.mode = static_cast<std::uint8_t>(suppMode);
        }
        ImGui::TextUnformatted("Manual Param");
        ImGui::SameLine(m.valueX);
        ImGui::SetNextItemWidth(m.value);
        // Edits the manual parameter in place within its min..max; applyIntSupp sends the record.
        ImGui::SliderScalar("##IntSuppManParam", ImGuiDataType_U8, &supp.manual.value, &supp.manual.min,
                            &supp.manual.max, "%3u", ImGuiSliderFlags_AlwaysClamp);
        if (styledButton("Set", ImVec2(m.value, 0))) {
            applyIntSupp();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Record")) {
        drawRecord(m);
        ImGui::TreePop();
    }
}

void ViewerApp::drawLightTimes(const DeviceControlLayout& m) {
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
    // Everything below is disabled in snapshot mode; the final EndDisabled of the function closes
    // this outermost disable.
    ImGui::BeginDisabled(status.snapshotMode);

    ImGui::BeginDisabled(mode.autoExposure);
    ImGui::SetNextItemWidth(m.wide);
    // A copy is slid, so lightTimesShown and the device change together, and only on a user
    // change.
    std::uint32_t shown = mode.lightTimesShown;
    if (ImGui::SliderScalar("##Light Times", ImGuiDataType_U32, &shown, &lt.min, &lt.max, "%u",
                            ImGuiSliderFlags_AlwaysClamp)) {
        mode.lightTimesShown = shown;
        changeLightTimes(shown);
    }
    ImGui::EndDisabled();

    ImGui::BeginDisabled(status.settingsLocked);
    bool ae = mode.autoExposure;
    if (ImGui::Checkbox("Auto Exposure", &ae)) {
        changeAutoExposure(ae);
    }
    ImGui::EndDisabled();

    ImGui::TextUnformatted("Frame Interval");
    ImGui::SameLine(m.valueX);
    // The frame interval is adjustable only while auto exposure is on and settings aren't locked.
    // The new count goes to changeAEInterval, not into interval.value.
    ImGui::BeginDisabled(!mode.autoExposure || status.settingsLocked);
    ImGui::SetNextItemWidth(m.value);
    AEIntervalInfo& interval = mode.aeInterval;
    std::uint8_t frames = interval.value;
    if (ImGui::SliderScalar("##AEInterval", ImGuiDataType_U8, &frames, &interval.min, &interval.max, "%3u",
                            ImGuiSliderFlags_AlwaysClamp)) {
        changeAEInterval(frames);
    }
    ImGui::EndDisabled();

    ImGui::EndDisabled();
}

void ViewerApp::drawRecord(const DeviceControlLayout& m) {
    ImGui::BeginDisabled(status.snapshotMode);
    // A chosen directory replaces paths.record; the field also receives whether a recording is
    // running.
    if (auto dir = drawDirectoryField("##Record Directory", paths.record, BrowseOwner::Record, status.recording)) {
        paths.record = *dir;
    }
    // The length can't be edited while recording; the start/stop button stays enabled outside
    // snapshot mode.
    ImGui::BeginDisabled(status.recording);
    ImGui::TextUnformatted("Length");
    ImGui::SameLine(m.lengthX);
    if (drawDigitField("(sec)", control.recordLength.data(), control.recordLength.size(), m.lengthField)) {
        editRecordLength();
    }
    ImGui::EndDisabled();
    if (status.recording) {
        if (styledButton("Stop Record", ImVec2(m.value, 0))) {
            stopRecord();
        }
    } else if (styledButton("Start Record", ImVec2(m.value, 0))) {
        startRecord();
    }
    ImGui::EndDisabled();
}

}  // namespace qor::viewer
