// Device sessions: opening the chosen target, pushing the viewer's settings
// to its stages, closing it again, and a recording played at start.
#include "app/viewer_app.h"

#include "app/dropped_paths.h"

#include "app/depth_colors.h"
#include "app/recording_dir.h"
#include "app/stage_settings.h"
#include "common/log.h"

#include <algorithm>

namespace qor::viewer {

void ViewerApp::reloadDevice() { device.reload(); }

bool ViewerApp::selectTarget(std::uint16_t line) {
    if (state.open() || line == 0 || line >= device.targetNames.size()) {
        return false;
    }
    state.targetChosen(device.targetOfLine(line));
    if (!openDevice()) {
        showNotice(NoticeKind::Warning, "Failed to access target device");
        state.targetChosen(0);
        return false;
    }
    state.opened();
    return true;
}

bool ViewerApp::openDevice() {
    DevicePipeline* pl = device.current();
    const bool playback = state.playbackTarget();
    const std::vector<ConnDevice>& list = playback ? device.playbackDevices : device.cameraDevices;
    const std::size_t index = playback ? 0 : state.target();
    if (pl == nullptr || index >= list.size()) {
        VIEWER_LOG("failed to openDevice : %d\n", static_cast<int>(NotAvailable));
        return false;
    }
    const Result r = pl->wakeupPl(list[index].id, false, [](unsigned short, Result) {});
    if (r != Success) {
        VIEWER_LOG("failed to openDevice : %d\n", static_cast<int>(r));
        return false;
    }
    readDeviceInfo();

    if (!playback) {
        // The configured mode, when the camera has it and is not in it.
        const std::uint8_t wanted = mode.configuredMode;
        const ModeInfo* current = currentMode();
        const bool listed = std::any_of(mode.modes.begin(), mode.modes.end(),
                                        [wanted](const ModeInfo& m) { return m.id == wanted; });
        if ((current == nullptr || current->id != wanted) && listed && device.set<CMD_MODE>(wanted)) {
            updateModeInfo();
        }
        if (const ModeInfo* now = currentMode()) {
            mode.configuredMode = now->id;
        }
    }
    pushStageSettings(device, processing, state);
    return true;
}

void ViewerApp::closeDevice() {
    if (state.device() != DeviceStatus::Stopped) {
        stopCapture();
    }
    if (state.recording()) {
        stopRecord();
    }
    if (state.snapshotMode()) {
        exitSnapshot();
    }
    DevicePipeline* pl = device.current();
    const Result r = pl != nullptr ? pl->shutdownPl() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to close device : %d\n", static_cast<int>(r));
    }
    // The camera's mode is saved as the one to open it in next time.
    if (const ModeInfo* current = currentMode(); current != nullptr && !state.playbackTarget()) {
        mode.configuredMode = current->id;
    }
    state.closed();

    setDepthColorRange({0, 65534});
    if (rawWindow) {
        rawWindow->close();
    }
    view.viewLines = {"None"};
    view.viewKinds.clear();
    view.viewIndex = 0;
    view.windows = ImageWindows{};
}

bool ViewerApp::playRecording(const std::filesystem::path& dir) {
    if (state.open()) {
        closeDevice();
    }
    // The playback device's line is the last one of the combo.
    if (device.playbackDevices.empty() || !selectTarget(static_cast<std::uint16_t>(device.targetNames.size() - 1))) {
        return false;
    }
    // Opening loaded the configured recording; another one is selected now.
    std::filesystem::path loaded;
    if (!device.get<CMD_PLAY_TARGET>(loaded) || loaded != dir) {
        if (!device.set<CMD_PLAY_TARGET>(dir)) {
            VIEWER_LOG("Not exist record files in %s\n", dir.c_str());
            showNotice(NoticeKind::Caution, "Not exist record files",
                       dir.string() + ": the playback device cannot read it");
            return false;
        }
        readDeviceInfo();
    }
    paths.playback = dir;
    startCapture();
    return state.playing();
}

bool ViewerApp::openDroppedPaths(const std::vector<std::string>& dropped) {
    const DroppedRecording found = resolveDroppedPaths(dropped);
    if (!found.accepted()) {
        VIEWER_LOG("Not exist record files : %s\n", found.refusal.c_str());
        showNotice(NoticeKind::Caution, "Not exist record files", found.refusal);
        return false;
    }
    return playRecording(found.recording);
}

bool ViewerApp::openCommandLineRecording(const std::filesystem::path& dir) {
    const std::string problem = recordingDirProblem(dir);
    if (problem.empty()) {
        return playRecording(dir);
    }
    VIEWER_LOG("Not exist record files in %s : %s\n", dir.c_str(), problem.c_str());
    // The playback device opens on the saved recording, so that the user can
    // pick another one with its "Directory" button.
    if (!state.open() && !device.playbackDevices.empty()) {
        selectTarget(static_cast<std::uint16_t>(device.targetNames.size() - 1));
    }
    showNotice(NoticeKind::Caution, "Not exist record files", dir.string() + ": " + problem);
    return false;
}

}  // namespace qor::viewer
