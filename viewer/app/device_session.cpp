// Device sessions: listing the targets, opening one, pushing the viewer's
// settings to its stages, and closing it again.
#include "app/viewer_app.h"

#include "app/recording_dir.h"
#include "common/log.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>

#include <algorithm>

namespace qor::viewer {

void ViewerApp::reloadDevice() {
    device.targetNames.assign(1, "Please select target");
    device.cameraDevices.clear();
    Result r = device.camera ? device.camera->getCamDeviceList(device.cameraDevices) : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Camera::getDeviceList : %d\n", static_cast<int>(r));
    } else {
        for (const ConnDevice& d : device.cameraDevices) {
            device.targetNames.push_back(std::to_string(d.id) + " : " + d.name);
        }
    }
    device.playbackDevices.clear();
    r = device.playback ? device.playback->getCamDeviceList(device.playbackDevices) : InvalidState;
    if (r != Success) {
        VIEWER_LOG("PlayBack::getDeviceList : %d\n", static_cast<int>(r));
    } else if (!device.playbackDevices.empty()) {
        // The playback device reports exactly one entry; it is the last line.
        device.targetNames.push_back(device.playbackDevices.front().name);
    }
}

bool ViewerApp::selectTarget(std::uint16_t line) {
    if (device.opened || line == 0 || line >= device.targetNames.size()) {
        return false;
    }
    device.selection = line;
    const std::uint32_t index = line - 1u;
    device.target = index < device.cameraDevices.size() ? index : kPlaybackTarget;
    if (!openDevice()) {
        showNotice(NoticeKind::Warning, "Failed to access target device");
        device.selection = 0;
        device.target = 0;
        return false;
    }
    device.opened = true;
    window.controlHeaderOpenRequest = true;
    status.device = DeviceStatus::Stopped;
    return true;
}

void ViewerApp::reloadPressed() {
    reloadDevice();
    if (device.cameraDevices.empty()) {
        showNotice(NoticeKind::Warning, "Camera device is not connected");
    }
}

bool ViewerApp::openDevice() {
    DevicePipeline* pl = currentPipeline();
    const bool playback = device.playbackTarget();
    const std::vector<ConnDevice>& list = playback ? device.playbackDevices : device.cameraDevices;
    const std::size_t index = playback ? 0 : device.target;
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
        status.capturing = false;
        status.settingsLocked = false;
        const std::uint8_t wanted = mode.configuredMode;
        const bool listed = std::any_of(mode.modes.begin(), mode.modes.end(),
                                        [wanted](const ModeInfo& m) { return m.id == wanted; });
        if (wanted != mode.currentModeId && listed && setDeviceProperty(CMD_MODE, &wanted)) {
            updateModeInfo();
        }
        mode.configuredMode = mode.currentModeId;
    } else {
        status.playing = false;
        status.paused = false;
        status.device = DeviceStatus::Stopped;
    }
    window.sizeLocked = true;
    pushStageSettings();
    return true;
}

void ViewerApp::pushStageSettings() {
    auto& p = processing;
    if (!p.distortionLocked) {
        notifyStage(kLensStage, LensConvThread::CorrectImages{p.distortionEnable});
    }
    notifyStage(kLensStage, LensConvThread::WorldCoordinates{p.pcdCoord == 1});
    sendOriginTransform();
    notifyStage(kLensStage, LensConvThread::AttachIr{static_cast<std::uint8_t>(p.pointColor == 1 ? 1 : 0)});
    if (!p.medianLocked) {
        notifyStage(kSmoothingStage, SmoothingThread::EnableFilter{SmoothingFilter::Median, p.medianEnable});
    }
    if (!p.bilateralLocked) {
        notifyStage(kSmoothingStage, SmoothingThread::EnableFilter{SmoothingFilter::Bilateral, p.bilateralEnable});
    }
    if (!p.flyingPixelLocked) {
        notifyStage(kSmoothingStage, SmoothingThread::EnableFilter{SmoothingFilter::FlyingPixel, p.flyingPixelEnable});
    }
    notifyStage(kSmoothingStage, SmoothingThread::SetParams{p.smoothing});
}

void ViewerApp::closeDevice() {
    if (status.device != DeviceStatus::Stopped) {
        stopCapture();
    }
    if (status.recording) {
        stopRecord();
    }
    if (status.snapshotMode) {
        exitSnapshot();
    }
    DevicePipeline* pl = currentPipeline();
    const Result r = pl != nullptr ? pl->shutdownPl() : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to close device : %d\n", static_cast<int>(r));
    }

    device.opened = false;
    window.controlHeaderOpenRequest = false;
    status.device = DeviceStatus::Closed;
    status.record = RecordStatus::Stopped;
    auto& p = processing;
    p.medianLocked = p.bilateralLocked = p.flyingPixelLocked = p.distortionLocked = false;
    device.selection = 0;
    if (!device.playbackTarget()) {
        mode.configuredMode = mode.currentModeId;
    }

    setDepthColorRange({0, 65534});
    window.sizeLocked = false;
    if (rawWindow) {
        rawWindow->close();
    }
    view.viewLines = {"None"};
    view.viewKinds.clear();
    view.viewIndex = 0;
    view.windows = ImageWindows{};
}

bool ViewerApp::playRecording(const std::filesystem::path& dir) {
    if (device.opened) {
        closeDevice();
    }
    // The playback device's line is the last one of the combo.
    if (device.playbackDevices.empty() || !selectTarget(static_cast<std::uint16_t>(device.targetNames.size() - 1))) {
        return false;
    }
    // Opening loaded the configured recording; another one is selected now.
    std::filesystem::path loaded;
    if (!getDeviceProperty(CMD_PLAY_TARGET, &loaded) || loaded != dir) {
        if (!setDeviceProperty(CMD_PLAY_TARGET, &dir)) {
            VIEWER_LOG("Not exist record files in %s\n", dir.c_str());
            showNotice(NoticeKind::Caution, "Not exist record files",
                       dir.string() + ": the playback device cannot read it");
            return false;
        }
        readDeviceInfo();
    }
    paths.playback = dir;
    startCapture();
    return status.playing;
}

bool ViewerApp::openCommandLineRecording(const std::filesystem::path& dir) {
    const std::string problem = recordingDirProblem(dir);
    if (problem.empty()) {
        return playRecording(dir);
    }
    VIEWER_LOG("Not exist record files in %s : %s\n", dir.c_str(), problem.c_str());
    // The playback device opens on the saved recording, so that the user can
    // pick another one with its "Directory" button.
    if (!device.opened && !device.playbackDevices.empty()) {
        selectTarget(static_cast<std::uint16_t>(device.targetNames.size() - 1));
    }
    showNotice(NoticeKind::Caution, "Not exist record files", dir.string() + ": " + problem);
    return false;
}

}  // namespace qor::viewer
