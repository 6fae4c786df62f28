/*
 * Draws the snapshot settings and passes each action to AppCommands. The chosen frame-count line,
 * file format and PLY flag are public members; frames() turns the line into a count when a
 * snapshot is taken. Take, exit and save each sit in their own DisableIfLocked scope, and the
 * chosen directory is written straight into paths.snapshot.
 */
#include "app/panel_snapshot.h"

#include "app/panel_device_common.h"
#include "ui/widgets.h"

#include <algorithm>
#include <imgui.h>

namespace qor::viewer {

namespace {

// The combo lines, in the same order as kSnapshotFrameCounts, so line i stands for count i.
const std::vector<std::string> kFrameCountNames{"1", "16", "32", "64", "128"};

}  // namespace

SnapshotPanel::SnapshotPanel(PathState& p, WindowState& w, AppCommands& a) : paths(p), window(w), app(a) {}

std::uint8_t SnapshotPanel::frames() const {
    // The index is clamped to the last line, so 7 gives index 4 and 128 frames.
    return kSnapshotFrameCounts[std::min<std::size_t>(frameIndex, kSnapshotFrameCounts.size() - 1)];
}

void SnapshotPanel::Draw(const PanelFrame& f) {
    if (!ui::header("Snapshot Setting")) {
        return;
    }
    const Layout& l = f.layout;
    // Left edge of the second column, one button's width in from the panel's right side less 4.
    const float second = l.panelWidth - 4.0f - l.px(130);
    const ImVec2 button(l.px(130), 0);

    if (ui::treeNode("Snapshot")) {
        ImGui::TextUnformatted("Frame Count");
        ImGui::SameLine(second);
        ImGui::SetNextItemWidth(l.px(130));
        // The combo's return value is not used; frameIndex is read by frames() only when "Take
        // Snapshot" is pressed.
        ui::drawCombo("##Snapshot Frame Count", kFrameCountNames, frameIndex, false);
        {
            DisableIfLocked locked(f.can, Control::TakeSnapshot);
            if (ui::styledButton("Take Snapshot", button)) {
                app.takeSnapshot(frames());
            }
        }
        ImGui::SameLine(second);
        {
            DisableIfLocked locked(f.can, Control::ExitSnapshot);
            if (ui::styledButton("Exit Snapshot", button)) {
                app.exitSnapshot();
            }
        }
        ui::treePop();
    }

    if (ui::treeNode("Save Snapshot")) {
        if (auto dir = takeDirectoryChoice(browseDirectory("drawSnapShotLbl", "##Snapshot Directory",
                                                           PathField::Snapshot, paths.snapshot, directory,
                                                           window.directoryBrowser, window.directoryOwner,
                                                           BrowseOwner::Snapshot, static_cast<float>(l.scale),
                                                           l.panelWidth - 33.0f - l.px(84)),
                                           app, kDirectoryRefused)) {
            // The chosen directory replaces paths.snapshot directly, without a further call.
            paths.snapshot = *dir;
        }
        ImGui::TextUnformatted("Image File Format");
        int format = fileFormat;
        bool picked = ui::radioButton("Binary", &format, kSnapshotBinary);
        ImGui::SameLine();
        picked |= ui::radioButton("CSV", &format, kSnapshotCsv);
        if (picked) {
            // Any value other than kSnapshotCsv is stored as kSnapshotBinary.
            fileFormat = format == kSnapshotCsv ? kSnapshotCsv : kSnapshotBinary;
        }
        ImGui::SameLine();
        ui::checkbox("Binary PLY", &plyBinary);
        {
            DisableIfLocked locked(f.can, Control::SaveSnapshot);
            if (ui::styledButton("Save Snapshot", button)) {
                app.saveSnapshot(fileFormat, plyBinary);
            }
        }
        // What is shown now, as PNG files (F12).
        ImGui::SameLine(second);
        // This button has no lock scope, so it stays usable whatever the permissions are.
        if (ui::styledButton("Save Picture", button)) {
            app.savePicture();
        }
        ui::treePop();
    }
}

}  // namespace qor::viewer
