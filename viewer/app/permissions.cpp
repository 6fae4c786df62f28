#include "app/permissions.h"

namespace qor::viewer {

const char* controlName(Control control) {
    static constexpr std::array<const char*, kControls> kNames = {
        "Target Device",
        "Motion Mode",
        "Light Times",
        "Light Times slider",
        "Auto Exposure",
        "Frame Interval",
        "Threshold",
        "External Trigger",
        "External Trigger Offset",
        "Interference Suppression",
        "Record Directory",
        "Record Length",
        "Record",
        "Playback Directory",
        "Play controls",
        "Slow Play / Fast Play",
        "Step Back / Step Forward",
        "Median Filter",
        "Bilateral Filter",
        "Flying Pixel Filter",
        "Distortion",
        "Point Cloud Conversion",
        "View Image",
        "Grayscale(IR)",
        "Window Size",
        "Take Snapshot",
        "Exit Snapshot",
        "Save Snapshot",
        "Save",
        "Reload",
    };
    const auto i = static_cast<std::size_t>(control);
    return i < kNames.size() ? kNames[i] : "";
}

Permissions permissionsOf(const AppState& s) {
    using C = Control;
    Permissions p;
    const bool snapshot = s.snapshotMode();
    const bool recording = s.recording();

    // A device is chosen only while none is open, and the window keeps its
    // size while one is.
    p.lockIf(C::TargetCombo, s.open(), lock::kDeviceOpen);
    p.lockIf(C::WindowSize, s.open(), lock::kDeviceOpen);

    // Camera settings that the camera refuses while it streams.
    for (C c : {C::MotionMode, C::AutoExposure, C::AEInterval, C::TriggerType, C::TriggerOffset}) {
        p.lockIf(c, s.capturing(), lock::kStreaming);
    }
    p.lockIf(C::TriggerType, s.slave(), lock::kSlave);
    p.lockIf(C::LightTimesNode, !s.mode().lightTimes, lock::kNoLightTimes);
    // What changes the frames a snapshot averages, or starts a recording,
    // waits until the snapshot is left.
    for (C c : {C::LightTimes, C::AutoExposure, C::AEInterval, C::Thresholds, C::IntSupp, C::RecordDirectory,
                C::RecordLength, C::Record}) {
        p.lockIf(c, snapshot, lock::kSnapshot);
    }
    p.lockIf(C::RecordDirectory, recording, lock::kRecording);
    p.lockIf(C::RecordLength, recording, lock::kRecording);

    // Playback: the recording is chosen while stopped; the play controls
    // work on a playing recording, the speed not while paused.
    p.lockIf(C::PlaybackDirectory, s.playing(), lock::kStreaming);
    for (C c : {C::PlayControls, C::PlaySpeed}) {
        p.lockIf(c, !s.playing(), lock::kNotPlaying);
        p.lockIf(c, snapshot, lock::kSnapshot);
    }
    p.lockIf(C::PlaySpeed, s.paused(), lock::kPaused);
    // One frame at a time: only a paused playback stands on one frame.
    p.lockIf(C::FrameStep, !s.playing(), lock::kNotPlaying);
    p.lockIf(C::FrameStep, snapshot, lock::kSnapshot);
    p.lockIf(C::FrameStep, !s.paused(), lock::kNotPaused);

    // Processing: fixed while recording (the recording notes it) or in
    // snapshot mode; a step the camera performs itself, and every step
    // before it, is fixed too.
    const struct {
        C control;
        Step step;
    } steps[] = {{C::MedianFilter, Step::Median},
                 {C::BilateralFilter, Step::Bilateral},
                 {C::FlyingPixelFilter, Step::FlyingPixel},
                 {C::Distortion, Step::Distortion}};
    for (const auto& st : steps) {
        p.lockIf(st.control, recording, lock::kRecording);
        p.lockIf(st.control, snapshot, lock::kSnapshot);
        p.lockIf(st.control, s.stepOnCamera(st.step), lock::kStepOnCamera);
    }
    p.lockIf(C::PointCloudConversion, recording, lock::kRecording);
    p.lockIf(C::PointCloudConversion, snapshot, lock::kSnapshot);

    p.lockIf(C::ViewImage, !s.mode().views, lock::kNoViews);
    p.lockIf(C::IrPointColor, s.mode().depthOnlyPoints, lock::kNoIrPlane);

    // Snapshots: taken while frames arrive (or a playback is paused) and nothing records; left while
    // in snapshot mode; saved once the drawing stage has every frame of the
    // current collection.
    p.lockIf(C::TakeSnapshot, recording, lock::kRecording);
    // A paused playback gives its paused frame (then the frames after it).
    p.lockIf(C::TakeSnapshot, !isStreaming(s.device()) && !(s.playing() && s.paused()), lock::kNoFrames);
    p.lockIf(C::ExitSnapshot, !snapshot, lock::kNoSnapshot);
    p.lockIf(C::SaveSnapshot, !snapshot, lock::kNoSnapshot);
    p.lockIf(C::SaveSnapshot, !s.mode().index, lock::kNoMode);
    p.lockIf(C::SaveSnapshot, s.snapshot() != SnapshotPhase::Complete, lock::kSnapshotCollecting);

    // The configuration: not saved while a recording or a snapshot may
    // still change it, not reloaded while capture runs; neither while the
    // control panel is hidden.
    for (C c : {C::SaveConfig, C::ReloadConfig}) {
        p.lockIf(c, s.panelHidden(), lock::kPanelHidden);
        p.lockIf(c, recording, lock::kRecording);
        p.lockIf(c, snapshot, lock::kSnapshot);
    }
    p.lockIf(C::ReloadConfig, s.started(), lock::kStreaming);
    return p;
}

}  // namespace qor::viewer
