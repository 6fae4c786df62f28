// The modal notice and the browsers the panels share, drawn last so that
// they cover the other windows.
#pragma once

#include "app/notice.h"
#include "app/panel_frame.h"
#include "app/viewer_state.h"

namespace qor::viewer {

class NoticeWindow {
public:
    NoticeWindow(Notice& notice, WindowState& window) : notice(notice), window(window) {}
    void Draw(const PanelFrame& f);

private:
    Notice& notice;
    WindowState& window;
};

}  // namespace qor::viewer
