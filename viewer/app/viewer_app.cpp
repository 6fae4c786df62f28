#include "app/viewer_app.h"

#include "common/log.h"
#include "device/plfw_pipeline.h"
#include "render/draw_thread.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>
#include <sorrel/record_thread.h>

#include <utility>

namespace qor::viewer {

PipelineFactory sdkPipelineFactory() {
    return [](CameraType type, const void* param, Result& result) -> std::unique_ptr<DevicePipeline> {
        return std::make_unique<PlFwPipeline>(type, param, result);
    };
}

ViewerApp::ViewerApp(PipelineFactory pipelineFactory) : factory(std::move(pipelineFactory)) {
    setDepthColorRange({0, 65534});
}

ViewerApp::~ViewerApp() {
    // The pipelines go first: their drawing stages hold the renderers.
    releaseDevices();
}

void ViewerApp::releaseDevices() {
    device.camera.reset();
    device.playback.reset();
}

bool ViewerApp::addStages(DevicePipeline& pipeline, StageIds& ids) {
    // The stages in pipeline order; each gets the next id from addPlProc
    // (0 user-buffer bytes per frame). Results are not checked: a stage that
    // was not added answers its events with an error the stage ids show.
    std::shared_ptr<EvtThread> stages[] = {
        std::make_shared<SmoothingThread>(processing.medianEnable, processing.bilateralEnable,
                                          processing.flyingPixelEnable),
        std::make_shared<LensConvThread>(true, processing.distortionEnable),
        std::make_shared<RecordThread>(),
        render.makeDrawThread(),
    };
    for (std::size_t k = 0; k < ids.size(); ++k) {
        pipeline.addPlProc(stages[k], 0, ids[k]);
    }
    return true;
}

bool ViewerApp::init_device() {
    Result result = Success;
    device.camera = factory(CameraType::Usb, nullptr, result);
    if (result != Success || !device.camera) {
        VIEWER_LOG("Failed to create Camera\n");
        return false;
    }
    playbackParam.target = paths.playback;
    device.playback = factory(CameraType::Playback, &playbackParam, result);
    if (result != Success || !device.playback) {
        VIEWER_LOG("Failed to create PlayBack\n");
        return false;
    }
    addStages(*device.camera, device.cameraIds);
    addStages(*device.playback, device.playbackIds);
    reloadDevice();
    return true;
}

DevicePipeline* ViewerApp::currentPipeline() {
    return device.playbackTarget() ? device.playback.get() : device.camera.get();
}

const StageIds& ViewerApp::currentIds() const {
    return device.playbackTarget() ? device.playbackIds : device.cameraIds;
}

bool ViewerApp::getDeviceProperty(std::uint16_t id, void* value) {
    DevicePipeline* pl = currentPipeline();
    const Result r = pl != nullptr ? pl->getCamProperty(id, value) : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to get Property(%u) : %d\n", static_cast<unsigned>(id), static_cast<int>(r));
        return false;
    }
    return true;
}

bool ViewerApp::setDeviceProperty(std::uint16_t id, const void* value) {
    DevicePipeline* pl = currentPipeline();
    const Result r = pl != nullptr ? pl->setCamProperty(id, value) : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to set Property(%u) : %d\n", static_cast<unsigned>(id), static_cast<int>(r));
        return false;
    }
    return true;
}

void ViewerApp::showNotice(NoticeKind kind, std::string_view text, std::string_view detail) {
    notice =
        makeNotice(kind, text, window.layout.scale, window.layout.mainWidth, window.layout.mainHeight, detail);
}

void ViewerApp::setRecordStatus(RecordStatus recordStatus) {
    if (recordStatus == RecordStatus::Recording && status.snapshotMode) {
        exitSnapshot();
    }
    status.record = recordStatus;
    applyRecordStatus(recordStatus, status.device, status.recording, locks);
    // The configuration buttons stay locked while the control panel is hidden.
    if (window.panelHidden) {
        locks.save = true;
        locks.reload = true;
    }
}

void ViewerApp::stopRecord() {
    if (notifyStage(kRecordStage, RecordThread::Stop{}) != Success) {
        showNotice(NoticeKind::Warning, "Failed to stop recording");
    }
    setRecordStatus(RecordStatus::Stopped);
}

void ViewerApp::exitSnapshot() {
    notifyStage(kDrawStage, DrawThread::EndSnapshot{});
    // A snapshot held after streaming stopped leaves stopped pictures, as
    // stopping would have.
    if (status.device == DeviceStatus::Stopped || status.device == DeviceStatus::StoppingTimeout) {
        clearPictures();
    }
    status.snapshotMode = false;
    locks.exitSnapshot = true;
    locks.saveSnapshot = true;
    // The configuration buttons stay locked while the control panel is hidden.
    locks.save = status.recording || window.panelHidden;
    locks.reload = isActive(status.device) || window.panelHidden;
}

void ViewerApp::updateLayout() {
    window.layout = computeLayout(window.sizeMode, window.panelHidden);
    const auto s = static_cast<std::uint16_t>(window.layout.scale);
    render.setScale(s);
    render.setViewGeometry(window.layout.image[1]);
    if (rawWindow) {
        rawWindow->setScale(s);
    }
    const Layout& l = window.layout;
    for (FileBrowser* b : {&window.directoryBrowser, &window.fileBrowser}) {
        b->setTitle(std::string(b == &window.directoryBrowser ? "Directory browser##" : "File browser##") +
                    l.dialogSuffix);
        b->setWindowPos(l.dialog.pos.x, l.dialog.pos.y);
        b->setWindowSize(l.dialog.size.x, l.dialog.size.y);
    }
    // The image windows' textures follow the new scale.
    applyViewImage();
    // The colour bar is as wide as the panel's widgets.
    rebuildColorBar();
    applyWindowSize();
}

}  // namespace qor::viewer
