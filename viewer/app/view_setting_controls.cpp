// What the controls of "View Setting" do: depth colour range, grey tone,
// the image windows' view, the point-cloud view's settings and the RAW
// window.
#include "app/panel_view_setting.h"

#include "app/depth_colors.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"

#include <sorrel/lens_conv_thread.h>

#include <algorithm>

namespace qor::viewer {

namespace {

constexpr int kColorGap = 8;  // mm between the minimum and maximum of the colour range

// v within [lo, hi]; lo wins should a mode describe an inverted range.
int clampBetween(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

void ViewSettingPanel::setDepthColorMin(int mm) {
    view.colorMin = clampBetween(mm, view.minBounds[0], view.minBounds[1]);
    view.maxBounds[0] = view.colorMin + kColorGap;
    view.savedRange = {static_cast<std::uint16_t>(view.colorMin), static_cast<std::uint16_t>(view.colorMax)};
    rebuildColorBar(view, render, window.layout.scale);
    recolorPaused(true);
}

void ViewSettingPanel::setDepthColorMax(int mm) {
    view.colorMax = clampBetween(mm, view.maxBounds[0], view.maxBounds[1]);
    view.minBounds[1] = view.colorMax - kColorGap;
    view.savedRange = {static_cast<std::uint16_t>(view.colorMin), static_cast<std::uint16_t>(view.colorMax)};
    rebuildColorBar(view, render, window.layout.scale);
    recolorPaused(true);
}

void ViewSettingPanel::setGrayTone(float gain, float gamma) {
    view.gain = std::clamp(gain, 0.1f, 50.0f);
    view.gamma = std::clamp(gamma, 0.1f, 5.0f);
    render.setGray(view.gain, view.gamma);
    recolorPaused(false);
}

void ViewSettingPanel::recolorPaused(bool depthTable) {
    // While frames arrive the next frame is coloured with the new table;
    // while paused the held samples are coloured again at once.
    if (!state.paused()) {
        return;
    }
    const RendererArray& r = render.all();
    if (depthTable) {
        r[kDrawDepth]->recolor();
    } else {
        for (std::size_t i = kDrawIr; i < kDrawPcd; ++i) {
            r[i]->recolor();
        }
        if (rawWindow) {
            rawWindow->refresh();
        }
    }
    r[kDrawPcd]->recolor();
}

void ViewSettingPanel::selectViewImage(std::uint16_t index) {
    if (index >= view.viewKinds.size()) {
        return;
    }
    view.viewIndex = index;
    view.savedViewKind = view.viewKinds[index];
    app.applyViewImage();
}

void ViewSettingPanel::setAuxLines(bool enable) { view.auxLines = enable; }

void ViewSettingPanel::setGridInterval(int mm) {
    view.gridInterval = std::clamp(mm, 100, 10000);
    if (const auto pcd = render.pointCloud()) {
        pcd->camera().setGridInterval(static_cast<std::uint16_t>(view.gridInterval));
    }
}

void ViewSettingPanel::setPointColor(int color) {
    const bool ir = color == 1;
    if (ir && !permissionsOf(state).enabled(Control::IrPointColor)) {
        return;
    }
    processing.pointColor = ir ? 1 : 0;
    device.notifyOpen(kLensStage, LensConvThread::AttachIr{static_cast<std::uint8_t>(ir ? 1 : 0)});
    render.setPointColor(ir);
}

void ViewSettingPanel::selectViewPoint(int preset) {
    view.viewPreset = preset;
    if (const auto pcd = render.pointCloud()) {
        pcd->camera().setViewType(preset);
    }
}

void ViewSettingPanel::setInterleave(bool enable, int distanceMm, std::uint8_t step) {
    view.interleave = enable;
    view.interleaveDistance = std::clamp(distanceMm, -100000, 100000);
    view.interleaveStep = step == 4 ? 4 : 2;
    if (const auto pcd = render.pointCloud()) {
        pcd->setInterleave({view.interleave, static_cast<float>(view.interleaveDistance), view.interleaveStep});
    }
}

bool ViewSettingPanel::rawWindowShowable() const {
    if (!rawWindow || !rawWindow->hidden()) {
        return false;
    }
    const auto& f = view.deviceFormats;
    return std::any_of(f.begin() + RawG1, f.end(), [](const ImageFormat& p) { return p.pixels != 0; });
}

void ViewSettingPanel::showRawWindow() {
    if (rawWindowShowable()) {
        rawWindow->show();
    }
}

}  // namespace qor::viewer
