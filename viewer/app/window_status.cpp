/*
 * Draws the fixed Status window: one row each for device, record and snapshot status and the
 * receive rate, with labels and values aligned in two columns.
 */
#include "app/window_status.h"

#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

void StatusWindow::Draw(const PanelFrame& f) {
    const Layout& l = f.layout;
    ui::placeNextWindow(l.status);
    if (ui::beginWindow("Status", ui::kFixedWindowFlags, "Status")) {
        const float x = l.px(150);
        const struct {
            const char* label;
            const char* value;
        } rows[] = {
            {"Device Status", deviceStatusText(f.state.device())},
            {"Record Status", recordStatusText(f.state.record())},
            {"Snapshot Status", f.state.snapshotMode() ? "Snapshot" : "Stopped"},
            {"Receive Rate", readouts.receiveRate.c_str()},
        };
        // The rows are drawn in table order, so the receive rate is always the last row.
        for (const auto& row : rows) {
            ImGui::TextUnformatted(row.label);
            ImGui::SameLine(x);
            ui::text(row.label, row.value);
        }
        // The fps unit follows the receive-rate value on that last row's line, 200 scaled pixels
        // in.
        ImGui::SameLine(l.px(200));
        ImGui::TextUnformatted(" fps");
    }
    ImGui::End();
}

}  // namespace qor::viewer
