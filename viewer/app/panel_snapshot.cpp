// "Snapshot Setting": taking a snapshot of a number of frames (the drawing
// stage averages them), leaving snapshot mode, and saving the finished
// snapshot under a chosen directory.
#include "app/viewer_app.h"

#include "app/widgets.h"
#include "persist/snapshot_saver.h"
#include "render/draw_thread.h"

#include <algorithm>
#include <ctime>
#include <imgui.h>

namespace qor::viewer {

namespace {

const std::vector<std::string> kFrameCountNames{"1", "16", "32", "64", "128"};

}  // namespace

void ViewerApp::takeSnapshot() {
    if (locks.snapshot) {
        return;
    }
    const std::size_t line = std::min<std::size_t>(panel.snapshotFrameIndex, kSnapshotFrameCounts.size() - 1);
    std::uint8_t frames = kSnapshotFrameCounts[line];
    panel.snapshotFramesSent = frames;
    // The drawing stage starts collecting; it reports completion with an
    // end-of-data event (updateCapture). Its result is not checked: the
    // stage logs its own errors.
    notifyStage(kDrawStage, DrawThread::BeginSnapshot{frames});
    status.snapshotMode = true;
    locks.exitSnapshot = false;
    // A snapshot taken again starts a new collection: nothing to save until
    // it completes.
    locks.saveSnapshot = true;
    view.pcdForceRedraw = true;
    locks.save = true;
    locks.reload = true;
}

int ViewerApp::saveSnapshot() {
    SnapshotSettings s;
    s.format = panel.snapshotFileFormat;
    s.frame_count = panel.snapshotFramesSent;
    s.med_filt = processing.medianEnable;
    s.bil_filt = processing.bilateralEnable;
    s.fly_p_filt = processing.flyingPixelEnable;
    s.distortion = processing.distortionEnable;
    s.origin = processing.pcdCoord;
    for (std::size_t i = 0; i < 3; ++i) {
        s.offset[i] = static_cast<std::int16_t>(processing.offset[i]);
        s.rotation[i] = processing.rotation[i];
    }
    SnapshotSaver saver(panel.snapshotSpace, [] { return std::time(nullptr); });
    const int result = saver.save(paths.snapshot, s, view.deviceFormats, render.all(), currentPipeline());
    switch (result) {
    case Success:
        showNotice(NoticeKind::Attention, "Saving snapshot is finished");
        break;
    case NotAvailable:
        showNotice(NoticeKind::Attention, "Snapshot directory is not exist");
        break;
    case Full:
        showNotice(NoticeKind::Attention, "Snapshot target storage is full");
        break;
    default:
        showNotice(NoticeKind::Warning, "Failed to start saving snapshot");
        break;
    }
    // Snapshot mode goes on: the same snapshot can be saved again.
    return result;
}

void ViewerApp::drawSnapShotLbl() {
    if (!ImGui::CollapsingHeader("Snapshot Setting")) {
        return;
    }
    const Layout& l = window.layout;
    const float second = l.panelWidth - 4.0f - l.px(130);
    const ImVec2 button(l.px(130), 0);

    if (ImGui::TreeNode("Snapshot")) {
        ImGui::TextUnformatted("Frame Count");
        ImGui::SameLine(second);
        ImGui::SetNextItemWidth(l.px(130));
        drawCombo("##Snapshot Frame Count", kFrameCountNames, panel.snapshotFrameIndex, false);
        ImGui::BeginDisabled(locks.snapshot);
        if (styledButton("Take Snapshot", button)) {
            takeSnapshot();
        }
        ImGui::EndDisabled();
        ImGui::SameLine(second);
        ImGui::BeginDisabled(locks.exitSnapshot);
        if (styledButton("Exit Snapshot", button)) {
            exitSnapshot();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }

    if (ImGui::TreeNode("Save Snapshot")) {
        if (auto dir = browseDirectory("drawSnapShotLbl", "##Snapshot Directory", window.directoryBrowser,
                                       window.directoryOwner, BrowseOwner::Snapshot, panel.snapshotDirectoryText,
                                       static_cast<float>(l.scale), l.panelWidth - 33.0f - l.px(84), false)) {
            paths.snapshot = *dir;
        }
        ImGui::TextUnformatted("Image File Format");
        int format = panel.snapshotFileFormat;
        bool picked = ImGui::RadioButton("Binary", &format, kSnapshotBinary);
        ImGui::SameLine();
        picked |= ImGui::RadioButton("CSV", &format, kSnapshotCsv);
        if (picked) {
            panel.snapshotFileFormat = format;
        }
        ImGui::BeginDisabled(locks.saveSnapshot);
        if (styledButton("Save Snapshot", button)) {
            saveSnapshot();
        }
        ImGui::EndDisabled();
        ImGui::TreePop();
    }
}

}  // namespace qor::viewer
