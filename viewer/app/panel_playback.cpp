/*
 * Draws the playback device's control nodes and routes each control to a PlaybackPanel member or
 * to AppCommands. Draw opens the target path, control, mode and information nodes. The control
 * node draws capture, frame stepping, "Loop" and the readouts, and drawPlayControls draws pause,
 * speed, jumps and the progress slider. Locks come from the frame's Permissions through nested
 * DisableIfLocked scopes, so an inner control is disabled when its own lock or an enclosing one is
 * set. The application state and the readouts are only read here; every change goes through a
 * member or through app.
 */
#include "app/panel_playback.h"

#include "app/device_control_layout.h"
#include "ui/digit_field.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace qor::viewer {

// The panel keeps references only, so each object passed in must outlive it.
PlaybackPanel::PlaybackPanel(const AppState& s, ModeState& m, PathState& p, const Readouts& r, WindowState& w,
                             DeviceSession& d, AppCommands& a)
    : state(s), mode(m), paths(p), readouts(r), window(w), device(d), app(a) {}

void PlaybackPanel::Draw(const PanelFrame& f, OpenRequest& opened) {
    const DeviceControlLayout m = deviceControlLayout(f.layout);
    if (opened.treeNode("Target Path")) {
        // This scope ends before ui::treePop, so the PlaybackDirectory lock covers only the
        // directory field.
        DisableIfLocked locked(f.can, Control::PlaybackDirectory);
        if (auto dir = takeDirectoryChoice(drawDirectoryField("##Playback Directory", PathField::Playback,
                                                              paths.playback, playbackDirectory,
                                                              window.directoryBrowser, window.directoryOwner, f.layout),
                                           app, "Not exist record files")) {
            // Runs only when takeDirectoryChoice yields a path from the field's result.
            choosePlayTarget(*dir);
        }
        ui::treePop();
    }

    if (opened.treeNode("Control")) {
        // One button toggles: while playing it stops capture through app, otherwise it starts
        // playback through this panel.
        if (drawCaptureButton(f.state.playing(), f.layout)) {
            if (f.state.playing()) {
                app.stopCapture();
            } else {
                startPlayback();
            }
        }
        drawPlayControls(f, m);
        // Not scaled: the text lines up under the buttons in both sizes.
        ImGui::Indent(32.0f);
        ui::text("Play Time", readouts.playTime.text.c_str());
        // The frame counter, the one-frame steps (while paused) and "Loop"
        // share one line.
        ImGui::AlignTextToFramePadding();
        ui::text("Frame", frameCounterText(readouts.shownFrame).c_str());
        {
            // The step buttons sit in an inner scope, so the FrameStep lock ends before "Loop",
            // which stays usable on the same line.
            DisableIfLocked paused(f.can, Control::FrameStep);
            ImGui::SameLine();
            if (ui::styledArrowButton("##Step Back", ImGuiDir_Left)) {
                stepFrame(FrameStep::Back);
            }
            ImGui::SameLine();
            if (ui::styledArrowButton("##Step Forward", ImGuiDir_Right)) {
                stepFrame(FrameStep::Forward);
            }
        }
        ImGui::SameLine();
        // Only the member is set here; the header's stepFrame uses it to wrap at the ends of the
        // recording.
        ui::checkbox("Loop", &loop);
        ImGui::TextUnformatted("Playing framerate");
        ImGui::SameLine();
        ui::text("Playing framerate", readouts.playingRate.c_str());
        ImGui::SameLine();
        ImGui::TextUnformatted("fps");
        ImGui::Unindent(32.0f);
        ui::treePop();
    }

    // Uses ui::treeNode, not opened.treeNode as the first two nodes do.
    if (ui::treeNode("Motion Mode")) {
        // The playback device has exactly one mode: the recorded one.
        ImGui::TextUnformatted(mode.modeNames.empty() ? "" : mode.modeNames.front().c_str());
        ui::treePop();
    }

    if (ui::treeNode("Information##playback")) {
        drawInformation(mode.infoRows);
        ui::treePop();
    }
}

void PlaybackPanel::drawPlayControls(const PanelFrame& f, const DeviceControlLayout& m) {
    const ImVec2 button(m.value, 0);
    // This lock lasts to the end of the function and covers pause, speed, both jumps, the jump
    // entry and the slider.
    DisableIfLocked locked(f.can, Control::PlayControls);
    ImGui::SameLine(m.valueX);
    if (ui::styledButton("Pause", button)) {
        pausePlay();
    }

    {
        // The PlaySpeed lock is scoped to the two speed buttons only.
        DisableIfLocked speed(f.can, Control::PlaySpeed);
        if (ui::styledButton("Slow Play", button)) {
            changePlaySpeed(false);
        }
        ImGui::SameLine(m.valueX);
        if (ui::styledButton("Fast Play", button)) {
            changePlaySpeed(true);
        }
    }

    if (ui::styledButton("Jump Backward", button)) {
        jumpBy(false);
    }
    ImGui::SameLine(m.valueX);
    if (ui::styledButton("Jump Forward", button)) {
        jumpBy(true);
    }

    // hours : minutes : seconds, then "Jump".
    bool edited = ui::drawDigitField("##hour", jumpHours.data(), jumpHours.size(), m.jumpField);
    ImGui::SameLine(0.0f, m.jumpGap);
    ImGui::TextUnformatted(":");
    ImGui::SameLine(0.0f, m.jumpGap);
    // Minutes and seconds pass a size of 3 rather than the buffer's 9, matching their two-digit
    // limit in the header.
    edited |= ui::drawDigitField("##minutes", jumpMinutes.data(), 3, m.jumpField);
    ImGui::SameLine(0.0f, m.jumpGap);
    ImGui::TextUnformatted(":");
    ImGui::SameLine(0.0f, m.jumpGap);
    edited |= ui::drawDigitField("##seconds", jumpSeconds.data(), 3, m.jumpField);
    // edited is combined with |= rather than ||, so all three fields are drawn every frame, and
    // editJumpEntry runs once if any of them changed.
    if (edited) {
        editJumpEntry();
    }
    ImGui::SameLine(m.jumpButtonX);
    if (ui::styledButton("Jump", ImVec2(m.jumpButton, 0))) {
        jumpToEntry();
    }

    ImGui::SetNextItemWidth(m.wide);
    // The slider edits a copy of the progress; seekProgress runs only when the user moves it.
    int percent = readouts.playTime.progress;
    if (ui::sliderInt("##Playtime", &percent, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp)) {
        seekProgress(percent);
    }
}

}  // namespace qor::viewer
