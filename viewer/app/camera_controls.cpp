// What the camera controls of "Device Control" do: motion mode, light times
// and auto exposure, thresholds, external trigger, interference suppression
// and the record length. Each refused setting is reported with a notice.
#include "app/panel_camera.h"

#include "app/device_control_rules.h"
#include "app/text_field.h"

#include <algorithm>
#include <cmath>

namespace qor::viewer {

void CameraPanel::selectMode(std::size_t line) {
    if (line >= mode.modes.size() || state.mode().index == line) {
        return;
    }
    if (!device.set<CMD_MODE>(mode.modes[line].id)) {
        app.showNotice(NoticeKind::Warning, "Failed to change Motion Mode");
        return;
    }
    app.updateModeInfo();
}

void CameraPanel::changeLightTimes(std::uint32_t value) {
    LightTimesInfo wanted = mode.lightTimes;
    wanted.value = value;
    if (!device.set<CMD_LIGHT_TIMES>(wanted)) {
        // The slider goes back to what the camera still uses.
        mode.lightTimesShown = mode.lightTimes.value;
        app.showNotice(NoticeKind::Warning, "Light Times is over the range");
        return;
    }
    mode.lightTimes.value = value;
    LightTimesInfo read;
    if (device.get<CMD_LIGHT_TIMES>(read)) {
        mode.lightTimes = read;
        mode.lightTimesShown = read.value;
    }
}

void CameraPanel::changeAutoExposure(bool on) {
    mode.autoExposure = on;
    if (!device.set<CMD_AE_STATE>(on)) {
        app.showNotice(NoticeKind::Warning, "Failed to change Auto Exposure");
    }
}

void CameraPanel::changeAEInterval(std::uint8_t value) {
    mode.aeInterval.value = value;
    if (!device.set<CMD_AE_INTERVAL>(mode.aeInterval)) {
        app.showNotice(NoticeKind::Warning, "Failed to change Auto Exposure Interval");
    }
}

void CameraPanel::applyThresholds() {
    // Both are sent; the second still goes out when the first is refused.
    if (!device.set<CMD_RAW_SAT_TH>(mode.rawSatThreshold)) {
        app.showNotice(NoticeKind::Warning, "Failed to change RAW Saturation threshold");
    }
    if (!device.set<CMD_IR_DARK_TH>(mode.irDarkThreshold)) {
        app.showNotice(NoticeKind::Warning, "Failed to change IR Dark threshold");
    }
}

void CameraPanel::selectTriggerType(std::uint16_t line) {
    if (line > 2) {
        return;
    }
    const auto type = static_cast<ExtTriggerType>(line + 1);
    if (!device.set<CMD_EXT_TRG_TYPE>(type)) {
        // The combo keeps showing the type the camera still has.
        app.showNotice(NoticeKind::Warning, "Failed to change External Trigger type");
        return;
    }
    mode.triggerType = type;
    state.triggerKnown(type == Slave);
}

void CameraPanel::applyTriggerOffset() {
    // The slider shows tenths of a microsecond; send what it shows.
    const long tenths = std::lround(static_cast<double>(mode.triggerOffset) * 10.0);
    if (!device.set<CMD_EXT_TRG_OFFSET>(static_cast<std::uint8_t>(std::clamp(tenths, 0L, 255L)))) {
        app.showNotice(NoticeKind::Warning, "Failed to set external trigger offset");
    }
}

void CameraPanel::applyIntSupp() {
    if (!device.set<CMD_INT_SUPP>(mode.intSupp)) {
        app.showNotice(NoticeKind::Warning, "Failed to set interference suppression info");
    }
}

void CameraPanel::editRecordLength() { setText(recordLength, normalizeRecordLength(recordLength.data())); }

void CameraPanel::startRecord() {
    const std::uint32_t seconds = parseNumber(recordLength.data());
    if (seconds == 0 && !paths.record.empty()) {
        setText(recordLength, "1");
    }
    app.startRecord(seconds);
}

}  // namespace qor::viewer
