// What the viewer is doing, as one value: the target, the device and record
// status, whether capture runs, the snapshot, whether the control panel is
// hidden, the current mode and the facts of the open device that decide
// what its controls may do.
//
// It changes only through the named transitions below, each the state's
// side of one thing that happened (a device opened, capture started, the
// drawing stage finished a snapshot, ...). Nothing stores whether a control
// is locked: permissionsOf (permissions.h) derives every lock from this
// value, once per frame.
#pragma once

#include "app/status.h"

#include <sorrel/properties.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qor::viewer {

// Target value of the playback device (camera devices are 0 .. 0xFFFF).
inline constexpr std::uint32_t kPlaybackTarget = 0x10000;

enum class SnapshotPhase : std::uint8_t {
    Off,         // live pictures
    Collecting,  // "Take Snapshot" pressed; the drawing stage collects frames
    Complete,    // the drawing stage has all frames: the snapshot can be saved
};

// The processing steps, in the order they run on the computer.
enum class Step : std::uint8_t { Median = 0, Bilateral = 1, FlyingPixel = 2, Distortion = 3 };
inline constexpr std::size_t kSteps = 4;
// Per step (indexed by Step): the camera performs it itself, so the computer
// must not run it (the stages' answers to their queries when a device opens).
using CameraSteps = std::array<bool, kSteps>;

// What the current mode offers, found at every mode refresh.
struct ModeFacts {
    std::optional<std::size_t> index;  // position of the device's mode in its list; unset: no current mode
    bool lightTimes = false;           // its light times are adjustable and were read
    bool views = false;                // its output kind has views to pick ("View Image")
    bool depthOnlyPoints = false;      // no IR plane: points cannot take the IR grey
};

class AppState {
public:
    // --- transitions ---------------------------------------------------------
    // The "Target Device" combo picked `target` (a camera list index, or
    // kPlaybackTarget); the device is opened next.
    void targetChosen(std::uint32_t target);
    // The chosen device is open: Stopped, nothing recorded or collected.
    void opened();
    // The device is closed: Closed; record status Stopped; no snapshot, no
    // mode, no device facts. The target stays (its pipeline was shut down).
    void closed();
    // startCapture succeeded: Streaming.
    void captureStarted();
    // stopCapture ran: Stopped (a kept snapshot stays, see snapshotCompleted).
    void captureStopped();
    // The camera stage timed out (after captureStopped): Stopping(Timeout).
    void timedOut();
    // The playback device reported its play state (ignored while closed).
    void playStateRead(PlayBack::PlayState play);
    // The record status became `status`; recording leaves snapshot mode.
    void recordStatusChanged(RecordStatus status);
    // "Take Snapshot" sent a collection of `frames` frames to the drawing
    // stage: a new collection, nothing to save until it completes.
    void snapshotTaken(std::uint8_t frames);
    // The drawing stage reported a finished collection, or capture stopped
    // with one held. `collected`: the renderers hold the current collection
    // complete. An event of an earlier collection (taken again since) finds
    // them still collecting and completes nothing.
    void snapshotCompleted(bool collected);
    // "Exit Snapshot", or a collection discarded: live pictures again.
    void snapshotExited();
    // "Hide" / "Show" of the control panel.
    void panelToggled();
    // The current mode was read again (every mode refresh).
    void modeRefreshed(const ModeFacts& facts);
    // The stages told which steps the camera performs itself.
    void cameraStepsRead(const CameraSteps& steps);
    // The camera's trigger type was read or set; a slave camera takes no
    // other type until it is opened again.
    void triggerKnown(bool slave);

    // --- what it holds ----------------------------------------------------------
    std::uint32_t target() const { return target_; }
    bool playbackTarget() const { return target_ > 0xFFFF; }
    DeviceStatus device() const { return device_; }
    RecordStatus record() const { return record_; }
    SnapshotPhase snapshot() const { return snapshot_; }
    std::uint8_t snapshotFrames() const { return snapshotFrames_; }
    bool panelHidden() const { return panelHidden_; }
    const ModeFacts& mode() const { return mode_; }
    const CameraSteps& cameraSteps() const { return cameraSteps_; }
    bool slave() const { return slave_; }

    // --- what follows from it ------------------------------------------------------
    bool open() const { return device_ != DeviceStatus::Closed; }
    // Capture was started and not stopped since (the playback device may
    // already report Stop until its end-of-data event arrives).
    bool started() const { return started_; }
    bool capturing() const { return started_ && !playbackTarget(); }  // camera: "Stop Capture" shown
    bool playing() const { return started_ && playbackTarget(); }     // playback: "Stop Capture" shown
    bool paused() const { return device_ == DeviceStatus::Pause; }
    bool recording() const { return record_ == RecordStatus::Recording; }
    bool snapshotMode() const { return snapshot_ != SnapshotPhase::Off; }
    // The step runs on the camera, or a step after it does (it can then no
    // longer run before it).
    bool stepOnCamera(Step step) const;

private:
    std::uint32_t target_ = 0;
    DeviceStatus device_ = DeviceStatus::Closed;
    bool started_ = false;
    RecordStatus record_ = RecordStatus::Stopped;
    SnapshotPhase snapshot_ = SnapshotPhase::Off;
    std::uint8_t snapshotFrames_ = 1;  // frames of the snapshot taken last
    bool panelHidden_ = false;
    ModeFacts mode_;
    CameraSteps cameraSteps_{};
    bool slave_ = false;
};

}  // namespace qor::viewer
