/*
 * Builds and tears down the application and implements its smaller operations: pipeline creation
 * with four stages, device property access, notices, and the layout chain. That chain pushes a new
 * scale and window geometry to the renderers, the RAW window, the file dialogs, the image views
 * and the colour bar.
 */
#include "app/viewer_app.h"

#include "app/depth_colors.h"
#include "app/stage_settings.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>
#include <sorrel/record_thread.h>

#include <utility>

namespace qor::viewer {

ViewerApp::ViewerApp(PipelineFactory pipelineFactory)
    : device(state, std::move(pipelineFactory)), panels(*this) {
    // The colour range starts at 0 to 65534 before any mode sets one.
    resetDepthColors(view, {0, 65534});
    // The geometry of the fixed windows and dialogs, also without a window.
    updateLayout();
}

ViewerApp::~ViewerApp() {
    // The pipelines go first: their drawing stages hold the renderers.
    releaseDevices();
}

bool ViewerApp::init_device() {
    // The stage factory reads `processing` whenever it is called, so each pipeline gets the filter
    // and distortion enables current at that moment.
    return device.create(paths.playback, [this]() -> StageSet {
        return {std::make_shared<SmoothingThread>(processing.medianEnable, processing.bilateralEnable,
                                                  processing.flyingPixelEnable),
                std::make_shared<LensConvThread>(true, processing.distortionEnable),
                std::make_shared<RecordThread>(), render.makeDrawThread()};
    });
}

void ViewerApp::releaseDevices() { device.release(); }

bool ViewerApp::getDeviceProperty(std::uint16_t id, void* value) { return device.getDeviceProperty(id, value); }

bool ViewerApp::setDeviceProperty(std::uint16_t id, const void* value) { return device.setDeviceProperty(id, value); }

void ViewerApp::showNotice(NoticeKind kind, std::string_view text, std::string_view detail) {
    // A new notice replaces the previous one and is sized to the current layout's scale and main
    // window size.
    notice =
        makeNotice(kind, text, window.layout.scale, window.layout.mainWidth, window.layout.mainHeight, detail);
}

const ModeInfo* ViewerApp::currentMode() const { return mode.at(state.mode().index); }

void ViewerApp::setDepthColorRange(RangeU16 range) {
    resetDepthColors(view, range);
    rebuildColorBar(view, render, window.layout.scale);
}

void ViewerApp::sendOriginTransform() {
    device.notify(kLensStage, LensConvThread::Placement{originTransform(processing)});
}

void ViewerApp::toggleControlPanel() {
    state.panelToggled();
    updateLayout();
}

void ViewerApp::setSizeMode(SizeMode sizeMode) {
    // Without the WindowSize permission the call changes nothing.
    if (!permissionsOf(state).enabled(Control::WindowSize)) {
        return;
    }
    window.sizeMode = sizeMode;
    updateLayout();
}

void ViewerApp::updateLayout() {
    window.layout = computeLayout(window.sizeMode, state.panelHidden());
    const auto s = static_cast<std::uint16_t>(window.layout.scale);
    render.setScale(s);
    render.setViewGeometry(window.layout.image[1]);
    if (rawWindow) {
        rawWindow->setScale(s);
    }
    const Layout& l = window.layout;
    for (FileBrowser* b : {&window.directoryBrowser, &window.fileBrowser}) {
        // Dear ImGui does not show the text after "##", so the dialog's ID follows l.dialogSuffix
        // while the visible title stays the same.
        b->setTitle(std::string(b == &window.directoryBrowser ? "Directory browser##" : "File browser##") +
                    l.dialogSuffix);
        b->setWindowPos(l.dialog.pos.x, l.dialog.pos.y);
        b->setWindowSize(l.dialog.size.x, l.dialog.size.y);
    }
    // The image windows' textures follow the new scale.
    applyViewImage();
    // The colour bar is as wide as the panel's widgets.
    rebuildColorBar(view, render, l.scale);
    // The GLFW window size and font scale come last, after every other part has the new layout.
    applyWindowSize();
}

void ViewerApp::drawWindows() {
    const Permissions can = permissionsOf(state);
    panels.Draw(PanelFrame{state, can, window.layout});
}

}  // namespace qor::viewer
