// Which controls the user may use, and why not, derived from the
// application's state. permissionsOf is pure and cheap: the main loop
// computes it once per frame, the panels draw each control enabled or
// disabled by it, and the operations behind the controls check it too, so
// that a rule is written once.
//
// Controls that only follow a sibling value of their own panel (the grid
// interval while auxiliary lines are off, the origin offset for the camera
// origin, a depth colour control whose bounds meet, the light-times slider
// under auto exposure, "Show RAW Images" while the RAW window shows) are
// not application state and stay with their panel.
#pragma once

#include "app/app_state.h"

#include <array>
#include <cstddef>

namespace qor::viewer {

// Every control (or group of controls locked together) that can be locked.
enum class Control : std::uint8_t {
    // "Target Device"
    TargetCombo,
    // "Device Control", camera
    MotionMode,
    LightTimesNode,     // the whole "Light Times" node (also drawn closed)
    LightTimes,         // "##Light Times"
    AutoExposure,
    AEInterval,         // "##AEInterval"
    Thresholds,         // "Threshold" with its "Set"
    TriggerType,        // "##ExtTrigger"
    TriggerOffset,      // "##ExtTriggerOffset" with its "Set"
    IntSupp,            // "Interference Suppression" with its "Set"
    RecordDirectory,    // the record "Directory" button
    RecordLength,       // "(sec)"
    Record,             // the "Record" node: "Start Record" / "Stop Record" and all
    // "Device Control", playback
    PlaybackDirectory,  // the playback "Directory" button
    PlayControls,       // "Pause", jumps, the jump entry, "##Playtime"
    PlaySpeed,          // "Slow Play", "Fast Play"
    FrameStep,          // "Step Back", "Step Forward" (and Left / Right)
    // "Post Filter", "Post Process"
    MedianFilter,
    BilateralFilter,
    FlyingPixelFilter,
    Distortion,
    PointCloudConversion,
    // "View Setting"
    ViewImage,          // "##View Image"
    IrPointColor,       // "Grayscale(IR)"
    WindowSize,
    // "Snapshot Setting"
    TakeSnapshot,
    ExitSnapshot,
    SaveSnapshot,
    // "Other"
    SaveConfig,
    ReloadConfig,
};
inline constexpr std::size_t kControls = static_cast<std::size_t>(Control::ReloadConfig) + 1;

// The control's name as the user reads it ("Save Snapshot").
const char* controlName(Control control);

// Why a control is locked: the first rule that locks it, as the user
// should read it ("locked while recording").
namespace lock {
inline constexpr const char* kDeviceOpen = "locked while a device is open";
inline constexpr const char* kStreaming = "locked while streaming";
inline constexpr const char* kRecording = "locked while recording";
inline constexpr const char* kSnapshot = "locked in snapshot mode";
inline constexpr const char* kPanelHidden = "locked while the control panel is hidden";
inline constexpr const char* kNotPlaying = "only while playing";
inline constexpr const char* kPaused = "locked while paused";
inline constexpr const char* kNotPaused = "only while paused";
inline constexpr const char* kNoFrames = "only while frames arrive";
inline constexpr const char* kNoSnapshot = "not in snapshot mode";
inline constexpr const char* kSnapshotCollecting = "the snapshot is not complete yet";
inline constexpr const char* kNoMode = "no current mode";
inline constexpr const char* kNoLightTimes = "the mode has fixed light times";
inline constexpr const char* kNoViews = "the mode has no views to choose";
inline constexpr const char* kNoIrPlane = "the mode has no IR image";
inline constexpr const char* kSlave = "a slave camera keeps its trigger type";
inline constexpr const char* kStepOnCamera = "the camera performs this step, or a later one, itself";
}  // namespace lock

struct Permission {
    const char* lockedBecause = nullptr;  // null: enabled

    bool enabled() const { return lockedBecause == nullptr; }
    explicit operator bool() const { return enabled(); }
};

class Permissions {
public:
    const Permission& operator[](Control c) const { return items[static_cast<std::size_t>(c)]; }
    bool enabled(Control c) const { return (*this)[c].enabled(); }
    // Locks `c` with `reason` when `when` holds and no earlier rule locked it.
    void lockIf(Control c, bool when, const char* reason) {
        Permission& p = items[static_cast<std::size_t>(c)];
        if (when && p.enabled()) {
            p.lockedBecause = reason;
        }
    }

private:
    std::array<Permission, kControls> items{};
};

Permissions permissionsOf(const AppState& state);

}  // namespace qor::viewer
