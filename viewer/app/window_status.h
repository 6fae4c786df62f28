// The "Status" window: device, record and snapshot status, and the rate at
// which frames arrive.
#pragma once

#include "app/panel_frame.h"
#include "app/viewer_state.h"

namespace qor::viewer {

class StatusWindow {
public:
    explicit StatusWindow(const Readouts& readouts) : readouts(readouts) {}
    void Draw(const PanelFrame& f);

private:
    const Readouts& readouts;
};

}  // namespace qor::viewer
