// What the viewer reads from a device after it was opened or its mode
// changed, and what follows from the current mode: information rows,
// filter locks, exposure and threshold records, the views of the image
// windows and the depth colour range.
#include "app/viewer_app.h"

#include "common/log.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv.h>
#include <sorrel/lens_conv_thread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace qor::viewer {

const ModeInfo* ViewerApp::currentMode() const {
    if (!mode.currentMode || *mode.currentMode >= mode.modes.size()) {
        return nullptr;
    }
    return &mode.modes[*mode.currentMode];
}

void ViewerApp::readDeviceInfo() {
    mode.modeNames.clear();
    DeviceInfo info;
    if (getDeviceProperty(CMD_DEV_INFO, &info)) {
        fillDeviceRows(info, mode.infoRows);
    }
    CamFov fov;
    if (getDeviceProperty(CMD_FOV, &fov)) {
        fillFovRows(fov, mode.infoRows);
        mode.fovHorz = fov.horz;
    }
    CamFilterInfo filters;
    if (getDeviceProperty(CMD_CAM_FILTER, &filters)) {
        fillFilterRows(filters, mode.infoRows);
    }
    LensInfo lens;
    if (getDeviceProperty(CMD_LENS_INFO, &lens)) {
        fillLensRows(lens, mode.infoRows);
    }

    mode.slave = false;
    if (!device.playbackTarget()) {
        ExtTriggerType trigger = Standalone;
        if (getDeviceProperty(CMD_EXT_TRG_TYPE, &trigger)) {
            mode.triggerType = trigger;
            mode.slave = trigger == Slave;
        }
        std::uint8_t offset = 0;
        if (getDeviceProperty(CMD_EXT_TRG_OFFSET, &offset)) {
            mode.triggerOffset = static_cast<float>(offset) / 10.0f;
        }
    }

    readStageLocks();
    readModeList();

    // Beyond 180 degrees rays make no sense: the view shows the floor grid.
    if (mode.fovHorz > 18000) {
        view.auxStyle = 2;
    }
    render.setFieldOfView(mode.fovHorz);
}

void ViewerApp::readStageLocks() {
    auto& p = processing;
    p.medianLocked = p.bilateralLocked = p.flyingPixelLocked = false;
    p.distortionLocked = false;

    // The steps run in the order median, bilateral, flying pixel, distortion.
    // A step the camera already performs is shown enabled and locked, and
    // every step before it is locked too (it can no longer run before it).
    bool lensUsable = true;
    notifyStage(kLensStage, LensConvThread::QueryOwnCorrection{&lensUsable});
    if (!lensUsable) {
        p.distortionLocked = true;
        p.distortionEnable = true;
        p.medianLocked = p.bilateralLocked = p.flyingPixelLocked = true;
    } else if (device.opened) {
        notifyStage(kLensStage, LensConvThread::CorrectImages{p.distortionEnable});
    }

    struct Filter {
        SmoothingFilter which;
        bool& enable;
        bool& locked;
    };
    Filter filters[] = {
        {SmoothingFilter::FlyingPixel, p.flyingPixelEnable, p.flyingPixelLocked},
        {SmoothingFilter::Bilateral, p.bilateralEnable, p.bilateralLocked},
        {SmoothingFilter::Median, p.medianEnable, p.medianLocked},
    };
    for (std::size_t i = 0; i < std::size(filters); ++i) {
        Filter& f = filters[i];
        bool usable = true;
        notifyStage(kSmoothingStage, SmoothingThread::QueryFilter{f.which, &usable});
        if (f.locked) {
            f.enable = !usable;
            if (usable && device.opened) {
                notifyStage(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
            }
            continue;
        }
        f.locked = !usable;
        if (!usable) {
            f.enable = true;
            for (std::size_t j = i + 1; j < std::size(filters); ++j) {
                filters[j].locked = true;
            }
        } else if (device.opened) {
            notifyStage(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
        }
    }
}

void ViewerApp::readModeList() {
    std::vector<ModeInfo> modes;
    if (!getDeviceProperty(CMD_MODE_LIST, &modes)) {
        // A list of the previously opened device must not describe this one.
        modes.clear();
    }
    mode.modes = std::move(modes);
    for (const ModeInfo& m : mode.modes) {
        mode.modeNames.push_back(std::to_string(m.id) + " : " + m.description);
    }
    updateModeInfo();
}

void ViewerApp::updateModeInfo() {
    const bool playback = device.playbackTarget();
    mode.currentMode.reset();
    mode.noLightTimes = true;
    mode.lightTimes = {0, 0, 0};
    mode.lightTimesShown = 0;
    mode.autoExposure = false;
    mode.aeInterval = {0, 255, 4};
    if (playback) {
        for (auto* field : {&control.jumpHours, &control.jumpMinutes, &control.jumpSeconds}) {
            setText(*field, "0");
        }
    }

    std::uint8_t id = 0;
    if (getDeviceProperty(CMD_MODE, &id)) {
        mode.currentModeId = id;
        const auto it = std::find_if(mode.modes.begin(), mode.modes.end(),
                                     [id](const ModeInfo& m) { return m.id == id; });
        if (it != mode.modes.end()) {
            const auto index = static_cast<std::size_t>(it - mode.modes.begin());
            mode.currentModeIndex = static_cast<std::uint8_t>(index);
            mode.currentMode = index;
            mode.outputKindIndex = 0;
            if (it->img_kinds.size() > 1) {
                ImgOutKind kind = DepthOnly;
                if (getDeviceProperty(CMD_IMG_KINDS, &kind)) {
                    const auto k = std::find(it->img_kinds.begin(), it->img_kinds.end(), kind);
                    if (k != it->img_kinds.end()) {
                        mode.outputKindIndex = static_cast<std::uint16_t>(k - it->img_kinds.begin());
                    }
                }
            }
            refreshModeSettings(*it, playback);
        }
    }
    updateImgKind();
}

void ViewerApp::refreshModeSettings(const ModeInfo& m, bool playback) {
    fillModeRows(m, mode.infoRows);
    if (m.lt_adjustable) {
        LightTimesInfo lt;
        if (getDeviceProperty(CMD_LIGHT_TIMES, &lt)) {
            mode.lightTimes = lt;
            mode.lightTimesShown = lt.value;
            mode.noLightTimes = false;
        }
        bool ae = false;
        if (getDeviceProperty(CMD_AE_STATE, &ae) && ae) {
            // The viewer always starts a mode with fixed light times.
            const bool off = false;
            setDeviceProperty(CMD_AE_STATE, &off);
        }
        AEIntervalInfo interval;
        if (getDeviceProperty(CMD_AE_INTERVAL, &interval)) {
            mode.aeInterval = interval;
        }
    }
    setDepthColorRange(m.range);
    if (!playback) {
        if (!getDeviceProperty(CMD_RAW_SAT_TH, &mode.rawSatThreshold)) {
            mode.rawSatThreshold = {0, 0, 0};
        }
        if (!getDeviceProperty(CMD_IR_DARK_TH, &mode.irDarkThreshold)) {
            mode.irDarkThreshold = {0, 0, 0};
        }
        if (!getDeviceProperty(CMD_INT_SUPP, &mode.intSupp)) {
            mode.intSupp = {0, {0, 255, 0}, {0, 255, 0}, {0, 255, 0}, {0, 7, 0}};
        }
    }
    mode.jumpFrames = static_cast<std::uint32_t>(mode.jumpTime) * m.fps / 100u;
    if (playback) {
        updatePlayInfo(true);
    }
    view.viewPreset = 0;
    render.setModeView(m.range.max, view.interleave, static_cast<float>(view.interleaveDistance), view.interleaveStep);
}

void ViewerApp::updateImgKind() {
    view.viewLines.clear();
    view.viewKinds.clear();
    view.viewIndex = 0;
    const ModeInfo* m = currentMode();
    if (m == nullptr) {
        VIEWER_LOG("Mode information is empty\n");
        view.viewLines = {"None"};
        view.outputKind = -1;
        applyViewImage();
        return;
    }
    const int kind = mode.outputKindIndex < m->img_kinds.size() ? static_cast<int>(m->img_kinds[mode.outputKindIndex]) : -1;
    const OutputKindViews views = outputKindViews(kind);
    if (!views.known) {
        VIEWER_LOG("Unknown image output kind : %u\n", static_cast<unsigned>(kind));
    }
    view.outputKind = kind;
    view.viewLines = views.lines;
    view.viewKinds = views.kinds;
    if (views.primary) {
        view.primary = *views.primary;
    }
    if (views.depthOnlyPoints && processing.pointColor == 1) {
        processing.pointColor = 0;
        render.setPointColor(false);
    }

    ImageFormats formats{};
    if (getDeviceProperty(CMD_IMG_FORMAT, &formats)) {
        view.deviceFormats = formats;
        render.setFormats(formats);
        applyViewImage();
        if (rawWindow) {
            rawWindow->setFormats(formats);
        }
        if (status.recording) {
            stopRecord();
        }
    } else {
        applyViewImage();
    }
}

void ViewerApp::applyViewImage() {
    view.windows = viewWindows(view.viewKinds, view.viewIndex, view.deviceFormats, window.layout.scale);
}

void ViewerApp::setDepthColorRange(RangeU16 range) {
    // At least 8 mm between the two controls, inside 0-65534.
    if (range.max < range.min + 8) {
        if (range.max + 8 > 0xFFFE) {
            range = {0xFFF6, 0xFFFE};
        } else {
            range.max = static_cast<std::uint16_t>(range.max + 8);
        }
    }
    view.modeRange = range;
    view.colorMin = range.min;
    view.colorMax = range.max;
    view.minBounds = {range.min, range.max - 8};
    view.maxBounds = {range.min + 8, range.max};
    char text[16];
    std::snprintf(text, sizeof text, "%u mm", static_cast<unsigned>(range.min));
    panel.rangeMinText = text;
    std::snprintf(text, sizeof text, "%5u mm", static_cast<unsigned>(range.max));
    panel.rangeMaxText = text;
    rebuildColorBar();
}

void ViewerApp::rebuildColorBar() {
    // The bar spans the control panel's widgets; its width does not depend
    // on whether the panel is hidden.
    const int s = window.layout.scale;
    panel.colorBarWidth = 300 * s - 33;
    panel.colorBarHeight = 20 * s;
    render.setDepthRange({static_cast<std::uint16_t>(view.colorMin), static_cast<std::uint16_t>(view.colorMax)},
                         view.modeRange, panel.colorBarWidth, panel.colorBarHeight, view.colorBar);
    panel.colorBarChanged = true;
}

void ViewerApp::sendOriginTransform() {
    PosOrgRotation pos;
    pos.origin.x = static_cast<std::int16_t>(processing.offset[0]);
    pos.origin.y = static_cast<std::int16_t>(processing.offset[1]);
    pos.origin.z = static_cast<std::int16_t>(processing.offset[2]);
    // Degrees to a tenth, as the panel shows them.
    auto degrees = [](float radians) {
        return static_cast<float>(std::round(static_cast<double>(radians) * 180.0 / std::numbers::pi * 10.0) / 10.0);
    };
    pos.rotation.x = degrees(processing.rotation[0]);
    pos.rotation.y = degrees(processing.rotation[1]);
    pos.rotation.z = degrees(processing.rotation[2]);
    notifyStage(kLensStage, LensConvThread::Placement{pos});
}

}  // namespace qor::viewer
