// "Device Control" for a camera: capture, motion mode, information, light
// times and auto exposure, thresholds, external trigger, interference
// suppression and recording. Draw draws; the other members are what its
// controls do (refused settings show a notice), callable without a window.
#pragma once

#include "app/app_commands.h"
#include "app/device_session.h"
#include "app/panel_device_common.h"
#include "app/panel_frame.h"
#include "app/viewer_state.h"

#include <array>
#include <cstdint>

namespace qor::viewer {

struct DeviceControlLayout;

class CameraPanel {
public:
    CameraPanel(AppState& state, ModeState& mode, PathState& paths, WindowState& window, DeviceSession& device,
                AppCommands& app);

    void Draw(const PanelFrame& f, OpenRequest& opened);

    // "Motion Mode": mode line `line` (the current one again sends nothing).
    void selectMode(std::size_t line);
    void changeLightTimes(std::uint32_t value);
    // The check box keeps what the user chose, also when the camera refuses.
    void changeAutoExposure(bool on);
    void changeAEInterval(std::uint8_t value);
    void applyThresholds();            // "Set" of "Threshold"
    void selectTriggerType(std::uint16_t line);
    void applyTriggerOffset();         // "Set" of the trigger offset
    void applyIntSupp();               // "Set" of "Interference Suppression"
    void editRecordLength();           // the length field lost focus after an edit
    // "Start Record" with the length field's seconds; a length of 0 becomes "1".
    void startRecord();

    std::array<char, 11> recordLength{'1'};  // seconds, decimal, at most 10 digits
    DirectoryFieldState recordDirectory;     // "##Record Directory"

private:
    void drawLightTimes(const PanelFrame& f, const DeviceControlLayout& m);
    void drawThreshold(const PanelFrame& f, const DeviceControlLayout& m);
    void drawTrigger(const PanelFrame& f, const DeviceControlLayout& m);
    void drawIntSupp(const PanelFrame& f, const DeviceControlLayout& m);
    void drawRecord(const PanelFrame& f, const DeviceControlLayout& m);

    AppState& state;
    ModeState& mode;
    PathState& paths;
    WindowState& window;
    DeviceSession& device;
    AppCommands& app;
};

}  // namespace qor::viewer
