// What the camera controls of "Device Control" do: motion mode, light times
// and auto exposure, thresholds, external trigger and interference
// suppression. Each refused setting is reported with a notice.
#include "app/viewer_app.h"

#include <algorithm>
#include <cmath>

namespace qor::viewer {

void ViewerApp::selectMode(std::size_t line) {
    if (line >= mode.modes.size() || line == mode.currentModeIndex) {
        return;
    }
    const std::uint8_t id = mode.modes[line].id;
    if (!setDeviceProperty(CMD_MODE, &id)) {
        showNotice(NoticeKind::Warning, "Failed to change Motion Mode");
        return;
    }
    mode.currentModeIndex = static_cast<std::uint8_t>(line);
    updateModeInfo();
}

void ViewerApp::changeLightTimes(std::uint32_t value) {
    LightTimesInfo wanted = mode.lightTimes;
    wanted.value = value;
    if (!setDeviceProperty(CMD_LIGHT_TIMES, &wanted)) {
        // The slider goes back to what the camera still uses.
        mode.lightTimesShown = mode.lightTimes.value;
        showNotice(NoticeKind::Warning, "Light Times is over the range");
        return;
    }
    mode.lightTimes.value = value;
    LightTimesInfo read;
    if (getDeviceProperty(CMD_LIGHT_TIMES, &read)) {
        mode.lightTimes = read;
        mode.lightTimesShown = read.value;
    }
}

void ViewerApp::changeAutoExposure(bool on) {
    // The checkbox keeps what the user chose, also when the camera refuses.
    mode.autoExposure = on;
    if (!setDeviceProperty(CMD_AE_STATE, &on)) {
        showNotice(NoticeKind::Warning, "Failed to change Auto Exposure");
    }
}

void ViewerApp::changeAEInterval(std::uint8_t value) {
    mode.aeInterval.value = value;
    if (!setDeviceProperty(CMD_AE_INTERVAL, &mode.aeInterval)) {
        showNotice(NoticeKind::Warning, "Failed to change Auto Exposure Interval");
    }
}

void ViewerApp::applyThresholds() {
    // Both are sent; the second still goes out when the first is refused.
    if (!setDeviceProperty(CMD_RAW_SAT_TH, &mode.rawSatThreshold)) {
        showNotice(NoticeKind::Warning, "Failed to change RAW Saturation threshold");
    }
    if (!setDeviceProperty(CMD_IR_DARK_TH, &mode.irDarkThreshold)) {
        showNotice(NoticeKind::Warning, "Failed to change IR Dark threshold");
    }
}

void ViewerApp::selectTriggerType(std::uint16_t line) {
    if (line > 2) {
        return;
    }
    const auto type = static_cast<ExtTriggerType>(line + 1);
    if (!setDeviceProperty(CMD_EXT_TRG_TYPE, &type)) {
        // The combo keeps showing the type the camera still has.
        showNotice(NoticeKind::Warning, "Failed to change External Trigger type");
        return;
    }
    mode.triggerType = type;
    // A slave camera takes no other type until it is opened again.
    mode.slave = type == Slave;
}

void ViewerApp::applyTriggerOffset() {
    // The slider shows tenths of a microsecond; send what it shows.
    const long tenths = std::lround(static_cast<double>(mode.triggerOffset) * 10.0);
    const auto offset = static_cast<std::uint8_t>(std::clamp(tenths, 0L, 255L));
    if (!setDeviceProperty(CMD_EXT_TRG_OFFSET, &offset)) {
        showNotice(NoticeKind::Warning, "Failed to set external trigger offset");
    }
}

void ViewerApp::applyIntSupp() {
    if (!setDeviceProperty(CMD_INT_SUPP, &mode.intSupp)) {
        showNotice(NoticeKind::Warning, "Failed to set interference suppression info");
    }
}

}  // namespace qor::viewer
