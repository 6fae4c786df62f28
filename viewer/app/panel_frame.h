// What every panel draws from in one frame: the application's state, the
// permissions derived from it (computed once per frame) and the layout.
#pragma once

#include "app/app_state.h"
#include "app/layout.h"
#include "app/permissions.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

struct PanelFrame {
    const AppState& state;
    const Permissions& can;
    const Layout& layout;
};

// The controls drawn in its scope are disabled while `control` is locked,
// each with the tooltip saying why.
class DisableIfLocked {
public:
    DisableIfLocked(const Permissions& can, Control control) {
        const char* reason = can[control].lockedBecause;
        ImGui::BeginDisabled(reason != nullptr);
        ui::pushLockReason(reason);
    }
    ~DisableIfLocked() {
        ui::popLockReason();
        ImGui::EndDisabled();
    }
    DisableIfLocked(const DisableIfLocked&) = delete;
    DisableIfLocked& operator=(const DisableIfLocked&) = delete;
};

}  // namespace qor::viewer
