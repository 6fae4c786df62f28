// What the viewer reads from a device after it was opened or its mode
// changed, and what follows from the current mode: information rows, the
// steps the camera performs itself, exposure and threshold records, the
// views of the image windows and the depth colour range.
#include "app/viewer_app.h"

#include "app/depth_colors.h"
#include "app/depth_drag.h"
#include "app/stage_settings.h"
#include "common/log.h"

#include <algorithm>
#include <utility>

namespace qor::viewer {

// Each get that fails simply skips its rows and fields. modeNames is emptied here because
// readModeList only appends to it.
void ViewerApp::readDeviceInfo() {
    mode.modeNames.clear();
    DeviceInfo info;
    if (device.get<CMD_DEV_INFO>(info)) {
        fillDeviceRows(info, mode.infoRows);
    }
    CamFov fov;
    if (device.get<CMD_FOV>(fov)) {
        fillFovRows(fov, mode.infoRows);
        mode.fovHorz = fov.horz;
    }
    CamFilterInfo filters;
    if (device.get<CMD_CAM_FILTER>(filters)) {
        fillFilterRows(filters, mode.infoRows);
    }
    LensInfo lens;
    if (device.get<CMD_LENS_INFO>(lens)) {
        fillLensRows(lens, mode.infoRows);
    }

    // Stays false for a playback target and when the trigger type can't be read; triggerKnown is
    // told in every case.
    bool slave = false;
    if (!state.playbackTarget()) {
        ExtTriggerType trigger = Standalone;
        if (device.get<CMD_EXT_TRG_TYPE>(trigger)) {
            mode.triggerType = trigger;
            slave = trigger == Slave;
        }
        std::uint8_t offset = 0;
        if (device.get<CMD_EXT_TRG_OFFSET>(offset)) {
            // The offset arrives as a byte in tenths of a microsecond: 37 becomes 3.7, and 255
            // gives the 25.5 that the trigger slider allows.
            mode.triggerOffset = static_cast<float>(offset) / 10.0f;
        }
    }
    state.triggerKnown(slave);

    state.cameraStepsRead(readCameraSteps(device, processing, state.open()));
    readModeList();

    // Beyond 180 degrees rays make no sense: the view shows the floor grid.
    if (mode.fovHorz > 18000) {
        view.auxStyle = kLinesWideGrid;
    }
    render.setFieldOfView(mode.fovHorz);
}

// Replaces the list and builds one "id : description" line per mode (id 3 and "Near" give "3 :
// Near"), then refreshes the current mode from it.
void ViewerApp::readModeList() {
    std::vector<ModeInfo> modes;
    if (!device.get<CMD_MODE_LIST>(modes)) {
        // A list of the previously opened device must not describe this one.
        modes.clear();
    }
    mode.modes = std::move(modes);
    for (const ModeInfo& m : mode.modes) {
        mode.modeNames.push_back(std::to_string(m.id) + " : " + m.description);
    }
    updateModeInfo();
}

// The exposure records are reset first, so a mode whose light times aren't adjustable or can't be
// read shows zeros and fixed exposure.
void ViewerApp::updateModeInfo() {
    const bool playback = state.playbackTarget();
    mode.lightTimes = {0, 0, 0};
    mode.lightTimesShown = 0;
    mode.autoExposure = false;
    mode.aeInterval = {0, 255, 4};
    if (playback) {
        panels.playback.clearJumpEntry();
    }

    ModeFacts facts;
    std::uint8_t id = 0;
    // The device's mode id is looked up in the list, and its position becomes facts.index. An id
    // that isn't listed leaves facts at their defaults.
    if (device.get<CMD_MODE>(id)) {
        const auto it = std::find_if(mode.modes.begin(), mode.modes.end(),
                                     [id](const ModeInfo& m) { return m.id == id; });
        if (it != mode.modes.end()) {
            facts.index = static_cast<std::size_t>(it - mode.modes.begin());
            mode.outputKindIndex = 0;
            // Only a mode offering several output kinds asks the device which one is active. A
            // kind missing from the mode's list leaves index 0, the first kind.
            if (it->img_kinds.size() > 1) {
                ImgOutKind kind = DepthOnly;
                if (device.get<CMD_IMG_KINDS>(kind)) {
                    const auto k = std::find(it->img_kinds.begin(), it->img_kinds.end(), kind);
                    if (k != it->img_kinds.end()) {
                        mode.outputKindIndex = static_cast<std::uint16_t>(k - it->img_kinds.begin());
                    }
                }
            }
        }
    }
    // The index must reach the state before refreshModeSettings, which copies state.mode() and
    // adds the light-times flag to it.
    state.modeRefreshed(facts);
    if (const ModeInfo* current = currentMode()) {
        refreshModeSettings(*current, playback);
    }
    updateImgKind();
}

// Fills the mode rows and reads the per-mode settings. lightTimes ends true only for an adjustable
// mode whose light times were read.
void ViewerApp::refreshModeSettings(const ModeInfo& m, bool playback) {
    fillModeRows(m, mode.infoRows);
    bool lightTimes = false;
    if (m.lt_adjustable) {
        LightTimesInfo lt;
        if (device.get<CMD_LIGHT_TIMES>(lt)) {
            mode.lightTimes = lt;
            mode.lightTimesShown = lt.value;
            lightTimes = true;
        }
        bool ae = false;
        if (device.get<CMD_AE_STATE>(ae) && ae) {
            // The viewer always starts a mode with fixed light times.
            device.set<CMD_AE_STATE>(false);
        }
        AEIntervalInfo interval;
        if (device.get<CMD_AE_INTERVAL>(interval)) {
            mode.aeInterval = interval;
        }
    }
    ModeFacts facts = state.mode();
    facts.lightTimes = lightTimes;
    state.modeRefreshed(facts);
    setDepthColorRange(m.range);
    // The range the configuration remembers, fitted into this mode's.
    const RangeU16 remembered = rememberedDepthRange(view.modeRange, view.savedRange);
    // exchange is evaluated first, so the first refresh after the configuration was loaded clears
    // the pending flag, even when the remembered range already matches.
    if (std::exchange(view.savedRangePending, false) &&
        (remembered.min != view.colorMin || remembered.max != view.colorMax)) {
        view.colorMin = remembered.min;
        view.colorMax = remembered.max;
        // The bounds move with the new range and keep 8 from the opposite end: 500..3000 gives
        // 2992 and 508.
        view.minBounds[1] = view.colorMax - 8;
        view.maxBounds[0] = view.colorMin + 8;
        rebuildColorBar(view, render, window.layout.scale);
    }
    // Threshold and interference records are read only from a live camera. A failed read stores a
    // zero or default record instead.
    if (!playback) {
        if (!device.get<CMD_RAW_SAT_TH>(mode.rawSatThreshold)) {
            mode.rawSatThreshold = {0, 0, 0};
        }
        if (!device.get<CMD_IR_DARK_TH>(mode.irDarkThreshold)) {
            mode.irDarkThreshold = {0, 0, 0};
        }
        if (!device.get<CMD_INT_SUPP>(mode.intSupp)) {
            mode.intSupp = {0, {0, 255, 0}, {0, 255, 0}, {0, 255, 0}, {0, 7, 0}};
        }
    }
    // jumpTime 500 at 30 fps gives 500 * 30 / 100 = 150 frames, computed in 32 bits.
    mode.jumpFrames = static_cast<std::uint32_t>(mode.jumpTime) * m.fps / 100u;
    if (playback) {
        updatePlayInfo(true);
    }
    view.viewPreset = 0;
    render.setModeView(m.range.max, view.interleave, static_cast<float>(view.interleaveDistance), view.interleaveStep);
}

// Rebuilds the view list of the current output kind and picks the view to show. It then tells the
// state whether views and depth-only points apply, and reloads the image formats.
void ViewerApp::updateImgKind() {
    view.viewLines.clear();
    view.viewKinds.clear();
    view.viewIndex = 0;
    ModeFacts facts = state.mode();
    const ModeInfo* m = currentMode();
    if (m == nullptr) {
        VIEWER_LOG("Mode information is empty\n");
        // Without a mode, the view list holds a single "None" line and the windows are rebuilt
        // from no kinds.
        view.viewLines = {"None"};
        facts.views = false;
        facts.depthOnlyPoints = false;
        state.modeRefreshed(facts);
        applyViewImage();
        return;
    }
    // An index beyond the mode's kinds gives -1.
    const int kind =
        mode.outputKindIndex < m->img_kinds.size() ? static_cast<int>(m->img_kinds[mode.outputKindIndex]) : -1;
    const OutputKindViews views = outputKindViews(kind);
    if (!views.known) {
        VIEWER_LOG("Unknown image output kind : %u\n", static_cast<unsigned>(kind));
    }
    view.viewLines = views.lines;
    view.viewKinds = views.kinds;
    // The view the configuration remembers, when this kind offers it.
    const bool savedView = std::exchange(view.savedViewPending, false);
    // Each matching kind overwrites viewIndex, so the last match wins; without a match, index 0
    // stays.
    for (std::size_t i = 0; savedView && i < view.viewKinds.size(); ++i) {
        if (view.viewKinds[i] == view.savedViewKind) {
            view.viewIndex = static_cast<std::uint16_t>(i);
        }
    }
    if (views.primary) {
        view.primary = *views.primary;
    }
    facts.views = !views.kinds.empty();
    facts.depthOnlyPoints = views.depthOnlyPoints;
    state.modeRefreshed(facts);
    // Colour choice 1 drops to 0 for a kind with depth-only points, and the renderer is told.
    if (views.depthOnlyPoints && processing.pointColor == 1) {
        processing.pointColor = 0;
        render.setPointColor(false);
    }

    ImageFormats formats{};
    // On success the formats are stored before applyViewImage, so the windows use them; a running
    // recording is then stopped.
    if (device.get<CMD_IMG_FORMAT>(formats)) {
        view.deviceFormats = formats;
        render.setFormats(formats);
        applyViewImage();
        if (rawWindow) {
            rawWindow->setFormats(formats);
        }
        if (state.recording()) {
            stopRecord();
        }
    } else {
        applyViewImage();
    }
}

// Recomputes the image windows from the view kinds, the chosen view, the device formats and the
// layout scale.
void ViewerApp::applyViewImage() {
    view.windows = viewWindows(view.viewKinds, view.viewIndex, view.deviceFormats, window.layout.scale);
}

}  // namespace qor::viewer
