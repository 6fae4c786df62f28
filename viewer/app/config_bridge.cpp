// The viewer's settings to and from "ViewerConfig.json", and "Reload" of
// the "Other" window.
#include "app/viewer_app.h"

#include "app/device_control_rules.h"
#include "app/stage_settings.h"
#include "app/text_field.h"

#include "common/log.h"
#include "persist/file_io.h"
#include "persist/viewer_config.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::viewer {

namespace {

// "ViewerConfig.json" of the working directory by its full path, as the
// user should find it in a notice or the log.
std::filesystem::path configFile() {
    // When the path cannot be made absolute, the relative name is returned, so a notice still
    // names the file.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(kViewerConfigFile, ec);
    return ec ? std::filesystem::path(kViewerConfigFile) : full;
}

}  // namespace

// Builds the text for a file that was read but refused and tries to move that file out of the way.
// It records in paths.configHeld whether the file is still in place, and saveConfig refuses to
// write while that flag is set. The text returned is the same one that is logged.
std::string ViewerApp::setRefusedConfigAside(const std::string& why) {
    std::string detail = configFile().string() + ": " + why + "\n";
    const MovedAside moved = moveAside(configFile());
    // An empty destination means the move failed.
    paths.configHeld = moved.to.empty();
    if (paths.configHeld) {
        detail += "It could not be moved aside (" + moved.error + "); settings are not saved over it.";
    } else {
        detail += "It was moved to " + moved.to.string() + "; the defaults are used.";
    }
    VIEWER_LOG("%s\n", detail.c_str());
    return detail;
}

// Every field of c is copied into mode, paths, processing, view and the panels, whatever the load
// returned.
void ViewerApp::applyConfig() {
    ViewerConfig c;
    std::string why;
    // A failed load with an empty why gets a notice with no detail and leaves the file where it
    // is. Only a non-empty why sends the file aside.
    if (loadViewerConfig(ViewerConfig{}, c, configFile(), &why) != kConfigOk) {
        // A file that is there but unusable is the user's work: it is kept.
        showNotice(NoticeKind::Attention, "Viewer configuration is not exist",
                   why.empty() ? std::string() : setRefusedConfigAside(why));
    }
    // A load that gives no reason clears an earlier hold, so after Reload a readable or absent
    // file can be saved again. When there is a reason, setRefusedConfigAside has already set the
    // flag.
    if (why.empty()) {
        paths.configHeld = false;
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
        // pcd_coord 1 selects the grid and any other value selects the rays; a wide grid is left
        // as it is.
        view.auxStyle = p.pcdCoord == 1 ? kLinesGrid : kLinesRays;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        p.offset[i] = c.offset[i];
        // The file keeps degrees and processing keeps radians, so 90 becomes about 1.5708.
        p.rotation[i] = static_cast<float>(static_cast<double>(c.rotation[i]) * std::numbers::pi / 180.0);
    }
    view.gain = c.gain;
    view.gamma = c.gamma;
    // The renderer gets the same gain and gamma directly; view only holds the panel's copy.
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

    // The session: what the panels showed when it was saved.
    paths.snapshot = c.snapshot_target;
    // The file stores a frame count, but the panel holds an index into kSnapshotFrameCounts. A
    // count that is not in that table falls back to index 0.
    const auto frames = std::find(kSnapshotFrameCounts.begin(), kSnapshotFrameCounts.end(), c.snapshot_frames);
    panels.snapshot.frameIndex =
        frames == kSnapshotFrameCounts.end() ? 0 : static_cast<std::uint16_t>(frames - kSnapshotFrameCounts.begin());
    // Any format value other than kSnapshotCsv is read as binary.
    panels.snapshot.fileFormat = c.snapshot_format == kSnapshotCsv ? kSnapshotCsv : kSnapshotBinary;
    panels.snapshot.plyBinary = c.snapshot_ply_binary;
    // The length field is a text buffer, so the number is written as text, and setText cuts it to
    // fit.
    setText(panels.camera.recordLength, std::to_string(c.record_length));
    view.savedRange = {c.depth_min, c.depth_max};
    view.savedViewKind = c.view_kind;
    // The saved depth range and view kind are not applied here; they are stored with their pending
    // flags set.
    view.savedRangePending = true;
    view.savedViewPending = true;
    view.pcdView.pointSize = c.point_size;
}

// Writes back the same fields that applyConfig reads. It returns false and shows a warning when
// the file is held or the write fails.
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

    c.snapshot_target = paths.snapshot;
    c.snapshot_frames = panels.snapshot.frames();
    c.snapshot_format = panels.snapshot.fileFormat;
    c.snapshot_ply_binary = panels.snapshot.plyBinary;
    // A length field that is not a number is saved as 0.
    c.record_length = parseNumber(panels.camera.recordLength.data());
    c.depth_min = view.savedRange.min;
    c.depth_max = view.savedRange.max;
    c.view_kind = view.savedViewKind;
    c.point_size = static_cast<std::uint8_t>(view.pcdView.pointSize);

    std::string why;
    // A refused file that could not be moved aside is never overwritten; the save reports failure
    // instead.
    if (paths.configHeld) {
        why = configFile().string() + " could not be read nor moved aside; it is left as it is";
    } else if (saveViewerConfig(c, configFile(), &why) == kConfigOk) {
        return true;
    }
    VIEWER_LOG("Failed to save Viewer configuration : %s\n", why.c_str());
    showNotice(NoticeKind::Warning, "Failed to save Viewer configuration", why);
    return false;
}

// Applies the file again and, with a device open, re-reads the camera steps and pushes the stage
// settings. When a stopped device is on the playback target, it also switches that device to the
// reloaded recording.
void ViewerApp::reloadConfig() {
    // Kept to tell whether the reload changed the recording, and to restore it when the device
    // refuses the new one.
    const std::filesystem::path previous = paths.playback;
    applyConfig();
    if (state.open()) {
        // The stages of the open device follow the reloaded settings, as
        // opening it would have pushed them.
        state.cameraStepsRead(readCameraSteps(device, processing, true));
        pushStageSettings(device, processing, state);
    }
    // Only a stopped playback device takes the new target. While it plays, paths.playback keeps
    // the reloaded value and the device keeps its recording.
    if (state.device() == DeviceStatus::Stopped && state.playbackTarget()) {
        if (device.set<CMD_PLAY_TARGET>(paths.playback)) {
            // The same recording keeps its modes and formats, so only the play info is refreshed.
            if (paths.playback != previous) {
                readDeviceInfo();  // another recording: its modes and formats
            }
            updatePlayInfo(true);
        } else {
            paths.playback = previous;  // the device still plays the one it had
        }
    }
}

}  // namespace qor::viewer
