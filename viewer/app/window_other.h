// The "Other" window: the Sorrel version, saving and reloading the
// configuration, and hiding or showing the control panel.
#pragma once

#include "app/app_commands.h"
#include "app/panel_frame.h"

namespace qor::viewer {

class OtherWindow {
public:
    explicit OtherWindow(AppCommands& app) : app(app) {}
    void Draw(const PanelFrame& f);

private:
    AppCommands& app;
};

}  // namespace qor::viewer
