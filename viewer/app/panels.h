// Every window inside the main window, each a panel with its own widget
// state and a Draw, and the order they are drawn in: the "Control" window's
// sections (unless the control panel is hidden), the image windows, the
// bottom row ("Status", "Cursor position value", "Other"), then the
// notice and the browsers over them.
#pragma once

#include "app/image_windows.h"
#include "app/panel_camera.h"
#include "app/panel_device_common.h"
#include "app/panel_frame.h"
#include "app/panel_playback.h"
#include "app/panel_post_filter.h"
#include "app/panel_post_process.h"
#include "app/panel_snapshot.h"
#include "app/panel_target_device.h"
#include "app/panel_view_setting.h"
#include "app/window_notice.h"
#include "app/window_other.h"
#include "app/window_status.h"

namespace qor::viewer {

class ViewerApp;

struct Panels {
    // Each panel gets what it draws, edits and asks of the application.
    explicit Panels(ViewerApp& app);

    // Everything inside the main window, for one frame (between Dear
    // ImGui's NewFrame and Render).
    void Draw(const PanelFrame& f);

    TargetDevicePanel target;
    OpenRequest deviceControlOpen;  // "Device Control" forced open when a device was opened
    CameraPanel camera;
    PlaybackPanel playback;
    PostFilterPanel filter;
    PostProcessPanel process;
    ViewSettingPanel view;
    SnapshotPanel snapshot;
    ImageWindowsPanel images;
    StatusWindow status;
    OtherWindow other;
    NoticeWindow notice;

private:
    void drawControlWindow(const PanelFrame& f);
    void drawDeviceControl(const PanelFrame& f);
    // "Help": the keyboard shortcuts.
    void drawHelp(const PanelFrame& f);
};

}  // namespace qor::viewer
