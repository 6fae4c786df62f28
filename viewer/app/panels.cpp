/*
 * Owns one object per panel or window and calls their Draw methods in a fixed order each frame.
 * The constructor hands each one only the parts of ViewerApp it uses. "Device Control" shows the
 * playback or the camera panel, depending on the target, and both share deviceControlOpen.
 */
#include "app/panels.h"

#include "app/shortcuts.h"
#include "app/viewer_app.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

Panels::Panels(ViewerApp& app)
    : target(app.device, app),
      camera(app.state, app.mode, app.paths, app.window, app.device, app),
      playback(app.state, app.mode, app.paths, app.readouts, app.window, app.device, app),
      filter(app.processing, app.device),
      process(app.processing, app.view, app.render, app.device),
      view(app.state, app.view, app.processing, app.window, app.render, app.rawWindow, app.device, app),
      snapshot(app.paths, app.window, app),
      images(app.view, app.window, app.render),
      status(app.readouts),
      other(app),
      notice(app.notice, app.window) {}

void Panels::Draw(const PanelFrame& f) {
    drawControlWindow(f);
    images.Draw(f);
    status.Draw(f);
    images.DrawCursorWindow(f);
    other.Draw(f);
    notice.Draw(f);
}

void Panels::drawControlWindow(const PanelFrame& f) {
    if (f.state.panelHidden()) {
        return;
    }
    ui::placeNextWindow(f.layout.control);
    if (ui::beginWindow("Control", ui::kFixedWindowFlags, nullptr)) {
        target.Draw(f);
        drawDeviceControl(f);
        filter.Draw(f);
        process.Draw(f);
        view.Draw(f);
        snapshot.Draw(f);
        drawHelp(f);
    }
    // End is called whether or not beginWindow returned true, as the pairing of Dear ImGui's Begin
    // and End needs.
    ImGui::End();
}

void Panels::drawHelp(const PanelFrame& f) {
    if (!ui::header("Help")) {
        return;
    }
    for (const ShortcutHelp& h : kShortcutHelp) {
        const float x = ui::fieldAfterLabel(h.keys, f.layout.px(110));
        ImGui::TextUnformatted(h.keys);
        ImGui::SameLine(x);
        ui::wrappedText(h.keys, h.action);
    }
}

void Panels::drawDeviceControl(const PanelFrame& f) {
    // The open state is passed to follow every frame before the header is drawn; the sections are
    // skipped when the header is collapsed or no device is open.
    deviceControlOpen.follow(f.state.open());
    if (!deviceControlOpen.header("Device Control") || !f.state.open()) {
        return;
    }
    if (f.state.playbackTarget()) {
        playback.Draw(f, deviceControlOpen);
    } else {
        camera.Draw(f, deviceControlOpen);
    }
}

}  // namespace qor::viewer
