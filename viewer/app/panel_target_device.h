// "Target Device": the combo of the cameras and the playback device, then
// "Close Device" while one is open, "Reload" otherwise.
#pragma once

#include "app/app_commands.h"
#include "app/device_session.h"
#include "app/panel_frame.h"

namespace qor::viewer {

class TargetDevicePanel {
public:
    TargetDevicePanel(DeviceSession& device, AppCommands& app) : device(device), app(app) {}

    void Draw(const PanelFrame& f);
    // "Reload": the devices listed again; without a camera the notice says so.
    void reload();

    bool openRequest = true;  // the header is forced open until the user collapses it

private:
    DeviceSession& device;
    AppCommands& app;
};

}  // namespace qor::viewer
