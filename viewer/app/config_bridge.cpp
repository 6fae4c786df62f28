// The viewer's state to and from "ViewerConfig.json".
#include "app/viewer_app.h"

#include "persist/viewer_config.h"

#include <cmath>
#include <numbers>

namespace qor::viewer {

void ViewerApp::applyConfig() {
    ViewerConfig c;
    if (loadViewerConfig(ViewerConfig{}, c) != kConfigOk) {
        showNotice(NoticeKind::Attention, "Viewer configuration is not exist");
    }
    mode.configuredMode = c.camera_mode;
    paths.record = c.record_target;
    paths.recordPacking = c.record_packing;
    paths.playback = c.play_target;
    mode.jumpTime = c.jump_time;

    auto& p = processing;
    p.distortionEnable = c.distortion;
    p.pcdCoord = c.pcd_coord;
    // The point-cloud view's lines follow the coordinates (rays for the
    // camera origin, the floor grid for the world origin).
    if (view.auxStyle != kLinesWideGrid) {
        view.auxStyle = p.pcdCoord == 1 ? kLinesGrid : kLinesRays;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        p.offset[i] = c.offset[i];
        p.rotation[i] = static_cast<float>(static_cast<double>(c.rotation[i]) * std::numbers::pi / 180.0);
    }
    view.gain = c.gain;
    view.gamma = c.gamma;
    render.setGray(c.gain, c.gamma);

    p.medianEnable = c.median_enable;
    p.smoothing.median.ksize = c.median_ksize;
    p.bilateralEnable = c.bil_enable;
    p.smoothing.bilateral.ksize = c.bil_ksize;
    p.smoothing.bilateral.sigma_depth = c.bil_sigma_depth;
    p.smoothing.bilateral.sigma_ir = c.bil_sigma_ir;
    p.smoothing.bilateral.sigma_space = c.bil_sigma_space;
    p.flyingPixelEnable = c.fly_enable;
    p.smoothing.flying_pixel.ksize = c.fly_ksize;
    p.smoothing.flying_pixel.log_eval = c.fly_log_eval;
    p.smoothing.flying_pixel.threshold = c.fly_threshold;
    p.smoothing.flying_pixel.fast_proc = c.fly_fast_proc;
}

bool ViewerApp::saveConfig() {
    ViewerConfig c;
    c.camera_mode = mode.configuredMode;
    c.record_target = paths.record;
    c.record_packing = paths.recordPacking;
    c.play_target = paths.playback;
    c.jump_time = mode.jumpTime;

    const auto& p = processing;
    c.distortion = p.distortionEnable;
    c.pcd_coord = static_cast<std::uint8_t>(p.pcdCoord);
    for (std::size_t i = 0; i < 3; ++i) {
        c.offset[i] = static_cast<std::int16_t>(p.offset[i]);
        // Degrees to one decimal, as the panel shows them.
        c.rotation[i] = static_cast<float>(
            std::round(static_cast<double>(p.rotation[i]) * 180.0 / std::numbers::pi * 10.0) / 10.0);
    }
    c.gain = view.gain;
    c.gamma = view.gamma;

    c.median_enable = p.medianEnable;
    c.median_ksize = p.smoothing.median.ksize;
    c.bil_enable = p.bilateralEnable;
    c.bil_ksize = p.smoothing.bilateral.ksize;
    c.bil_sigma_depth = p.smoothing.bilateral.sigma_depth;
    c.bil_sigma_ir = p.smoothing.bilateral.sigma_ir;
    c.bil_sigma_space = p.smoothing.bilateral.sigma_space;
    c.fly_enable = p.flyingPixelEnable;
    c.fly_ksize = p.smoothing.flying_pixel.ksize;
    c.fly_log_eval = p.smoothing.flying_pixel.log_eval;
    c.fly_threshold = p.smoothing.flying_pixel.threshold;
    c.fly_fast_proc = p.smoothing.flying_pixel.fast_proc;

    if (saveViewerConfig(c) != kConfigOk) {
        showNotice(NoticeKind::Warning, "Failed to save Viewer configuration");
        return false;
    }
    return true;
}

}  // namespace qor::viewer
