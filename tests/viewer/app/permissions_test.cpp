// Every lock of the viewer's controls as one table: each row reaches an
// application state through the named transitions a session goes through,
// and lists the controls locked there (every other control must be
// enabled), with the reason shown for the rule the row is about.
#include "app/permissions.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qor::viewer {
namespace {

using C = Control;
using Transition = std::function<void(AppState&)>;

// A mode with adjustable light times, views to choose and an IR plane.
const ModeFacts kFullMode{0, true, true, false};

// Opens target 0 and refreshes it with kFullMode, a mode that adds no locks of its own, so camera
// rows show only what session and capture lock; chosen, opened, refreshed is the order a session
// takes.
const Transition camera = [](AppState& s) {
    s.targetChosen(0);
    s.opened();
    s.modeRefreshed(kFullMode);
};
// Opens the playback target with a mode whose light times are fixed, which is why every playback
// row also locks LightTimesNode.
const Transition playbackDevice = [](AppState& s) {
    s.targetChosen(kPlaybackTarget);
    s.opened();
    s.modeRefreshed({0, false, true, false});
};
// Start and stop change only the capture state; the row that stops again shows stopping returns to
// exactly kCameraStopped.
const Transition start = [](AppState& s) { s.captureStarted(); };
const Transition stop = [](AppState& s) { s.captureStopped(); };
const Transition recordingStarts = [](AppState& s) { s.recordStatusChanged(RecordStatus::Recording); };
// Ends the recording with the given status; the rows show that Finished and DiskFull both lift the
// recording locks.
auto recordingEnds(RecordStatus how) {
    return Transition([how](AppState& s) { s.recordStatusChanged(how); });
}
// Requests a snapshot of 16 frames; taking again restarts collection and locks saving again.
const Transition take = [](AppState& s) { s.snapshotTaken(16); };
// The drawing stage's end-of-data event; `collected`: the renderers hold
// the current collection complete.
auto completion(bool collected) {
    // A completion with collected false is one left over from an earlier collection: in the rows
    // it never makes the snapshot savable, and only a later completion with true does.
    return Transition([collected](AppState& s) { s.snapshotCompleted(collected); });
}
const Transition exitSnapshot = [](AppState& s) { s.snapshotExited(); };
const Transition togglePanel = [](AppState& s) { s.panelToggled(); };
auto play(PlayBack::PlayState state) {
    return Transition([state](AppState& s) { s.playStateRead(state); });
}
auto mode(ModeFacts facts) {
    // Refreshes the mode alone; mode({}) leaves no current mode, which locks LightTimesNode and
    // ViewImage and keeps a completed snapshot from being saved.
    return Transition([facts](AppState& s) { s.modeRefreshed(facts); });
}
// Marks exactly one step as done on the camera, using the Step's enum value as index; the rows
// show the lock covers that step and the filters before it, so FlyingPixel locks median, bilateral
// and flying-pixel, Distortion all four, Median only itself.
auto cameraDoes(Step step) {
    return Transition([step](AppState& s) {
        CameraSteps steps{};
        steps[static_cast<std::size_t>(step)] = true;
        s.cameraStepsRead(steps);
    });
}

// One table row: its transitions run in order on a fresh AppState, and locked is the exact set of
// disabled controls.
struct Row {
    const char* name;
    std::vector<Transition> steps;
    std::set<C> locked;
    // The reason shown for one locked control (the rule the row is about).
    C about = C::TargetCombo;
    // Null when the row checks only the lock set and no reason text; about is then unused.
    const char* reason = nullptr;
};

// Locked in every open, stopped camera session: the combo and the size,
// playback controls, and snapshots (no frames arrive, none taken).
const std::set<C> kCameraStopped = {C::TargetCombo, C::WindowSize,   C::PlayControls, C::PlaySpeed, C::FrameStep,
                                    C::TakeSnapshot, C::ExitSnapshot, C::SaveSnapshot};
// ... and while it streams: its settings and "Reload"; snapshots may be taken.
const std::set<C> kCameraStreaming = {C::TargetCombo,  C::WindowSize,  C::PlayControls,  C::PlaySpeed, C::FrameStep,
                                      C::ExitSnapshot, C::SaveSnapshot, C::MotionMode,    C::AutoExposure,
                                      C::AEInterval,   C::TriggerType,  C::TriggerOffset, C::ReloadConfig};
// What a snapshot being collected or held locks, and what a recording
// locks, whatever the capture does.
const std::set<C> kSnapshotLocks = {C::LightTimes,      C::AutoExposure,      C::AEInterval,   C::Thresholds,
                                    C::IntSupp,         C::RecordDirectory,   C::RecordLength, C::Record,
                                    C::MedianFilter,    C::BilateralFilter,   C::FlyingPixelFilter,
                                    C::Distortion,      C::PointCloudConversion, C::SaveConfig, C::ReloadConfig};
// Recording also locks TakeSnapshot; a recording started in snapshot mode leaves it, and the row
// for that case keeps none of the snapshot locks.
const std::set<C> kRecordingLocks = {C::TakeSnapshot,    C::RecordDirectory,   C::RecordLength,
                                     C::MedianFilter,    C::BilateralFilter,   C::FlyingPixelFilter,
                                     C::Distortion,      C::PointCloudConversion, C::SaveConfig,
                                     C::ReloadConfig};

// Union of a and b, then every control of without removed; removal comes last, so it wins over
// both. Example: kCameraStreaming locks ExitSnapshot, so with(kCameraStreaming, kSnapshotLocks,
// {C::ExitSnapshot}) states that snapshot mode frees Exit while everything else stays locked.
std::set<C> with(std::set<C> a, const std::set<C>& b, const std::set<C>& without = {}) {
    a.insert(b.begin(), b.end());
    for (C c : without) {
        a.erase(c);
    }
    return a;
}

// Rows to note: SaveSnapshot unlocks only after a completion with true that follows the latest
// take; with no current mode it stays locked with kNoMode; a completed snapshot survives a stop
// and a later completion; hiding and showing the panel while streaming still leaves ReloadConfig
// locked by streaming.
TEST(Permissions, EveryLockRuleOfTheControls) {
    // Playback rows differ in the play controls: Play and the slow or fast states lock FrameStep,
    // Pause locks PlaySpeed, snapshot mode locks PlayControls with kSnapshot, and a Stop read
    // before the end-of-data event still counts as playing but locks TakeSnapshot.
    const Row rows[] = {
        {"closed: nothing plays, no mode",
         {},
         {C::LightTimesNode, C::PlayControls, C::PlaySpeed, C::FrameStep, C::ViewImage, C::TakeSnapshot, C::ExitSnapshot,
          C::SaveSnapshot},
         C::TakeSnapshot,
         lock::kNoFrames},
        {"camera open and stopped", {camera}, kCameraStopped, C::WindowSize, lock::kDeviceOpen},
        {"camera streaming: its settings locked, snapshots allowed",
         {camera, start},
         kCameraStreaming,
         C::MotionMode,
         lock::kStreaming},
        {"camera stopped again", {camera, start, stop}, kCameraStopped},
        {"recording while streaming", {camera, start, recordingStarts}, with(kCameraStreaming, kRecordingLocks),
         C::TakeSnapshot, lock::kRecording},
        {"recording finished while streaming: snapshots come back",
         {camera, start, recordingStarts, recordingEnds(RecordStatus::Finished)},
         kCameraStreaming},
        {"recording on a stopped camera", {camera, recordingStarts}, with(kCameraStopped, kRecordingLocks),
         C::ReloadConfig, lock::kRecording},
        {"recording failed on a full disk while stopped: Reload comes back",
         {camera, recordingStarts, recordingEnds(RecordStatus::DiskFull)},
         kCameraStopped},
        {"snapshot being collected", {camera, start, take},
         with(kCameraStreaming, kSnapshotLocks, {C::ExitSnapshot}), C::SaveSnapshot, lock::kSnapshotCollecting},
        {"snapshot complete: it can be saved",
         {camera, start, take, completion(true)},
         with(kCameraStreaming, kSnapshotLocks, {C::ExitSnapshot, C::SaveSnapshot})},
        {"snapshot taken again: nothing to save until the new one completes",
         {camera, start, take, completion(true), take},
         with(kCameraStreaming, kSnapshotLocks, {C::ExitSnapshot})},
        {"taken again, then the previous collection's completion arrives",
         {camera, start, take, take, completion(false)},
         with(kCameraStreaming, kSnapshotLocks, {C::ExitSnapshot}), C::SaveSnapshot, lock::kSnapshotCollecting},
        {"taken again, then its own completion",
         {camera, start, take, completion(true), take, completion(false), completion(true)},
         with(kCameraStreaming, kSnapshotLocks, {C::ExitSnapshot, C::SaveSnapshot})},
        {"completion without a current mode",
         {camera, start, mode({}), take, completion(true)},
         with(kCameraStreaming, with(kSnapshotLocks, {C::LightTimesNode, C::ViewImage}), {C::ExitSnapshot}),
         C::SaveSnapshot, lock::kNoMode},
        {"a finished snapshot is kept when capture stops",
         {camera, start, take, completion(true), stop, completion(true)},
         with(kCameraStopped, kSnapshotLocks, {C::ExitSnapshot, C::SaveSnapshot}), C::ReloadConfig,
         lock::kSnapshot},
        {"snapshot left", {camera, start, take, completion(true), exitSnapshot}, kCameraStreaming},
        {"a recording starts in snapshot mode and leaves it",
         {camera, start, take, recordingStarts},
         with(kCameraStreaming, kRecordingLocks)},
        {"control panel hidden: the configuration buttons locked",
         {camera, togglePanel},
         with(kCameraStopped, {C::SaveConfig, C::ReloadConfig}),
         C::SaveConfig,
         lock::kPanelHidden},
        {"control panel hidden and shown while streaming: Reload stays locked",
         {camera, start, togglePanel, togglePanel},
         kCameraStreaming},
        {"camera time-out: stopped, settings free again",
         {camera, start, stop, [](AppState& s) { s.timedOut(); }},
         kCameraStopped},
        {"slave camera keeps its trigger type",
         {camera, [](AppState& s) { s.triggerKnown(true); }},
         with(kCameraStopped, {C::TriggerType}),
         C::TriggerType,
         lock::kSlave},
        {"camera performs the flying-pixel filter: it and the filters before it",
         {camera, cameraDoes(Step::FlyingPixel)},
         with(kCameraStopped, {C::MedianFilter, C::BilateralFilter, C::FlyingPixelFilter}),
         C::MedianFilter,
         lock::kStepOnCamera},
        {"camera corrects distortion: every step", {camera, cameraDoes(Step::Distortion)},
         with(kCameraStopped, {C::MedianFilter, C::BilateralFilter, C::FlyingPixelFilter, C::Distortion})},
        {"camera performs the median filter: only it", {camera, cameraDoes(Step::Median)},
         with(kCameraStopped, {C::MedianFilter})},
        {"mode with fixed light times, no views, depth only",
         {camera, mode({0, false, false, true})},
         with(kCameraStopped, {C::LightTimesNode, C::ViewImage, C::IrPointColor}),
         C::IrPointColor,
         lock::kNoIrPlane},
        {"playback stopped: the play controls wait for playing",
         {playbackDevice},
         with(kCameraStopped, {C::LightTimesNode}),
         C::PlayControls,
         lock::kNotPlaying},
        {"playback playing: frames are stepped only while paused",
         {playbackDevice, start, play(PlayBack::Play)},
         {C::TargetCombo, C::WindowSize, C::LightTimesNode, C::PlaybackDirectory, C::FrameStep, C::ExitSnapshot,
          C::SaveSnapshot, C::ReloadConfig},
         C::FrameStep,
         lock::kNotPaused},
        {"playback paused: no speed change; frame steps and a snapshot of the paused frame",
         {playbackDevice, start, play(PlayBack::Pause)},
         {C::TargetCombo, C::WindowSize, C::LightTimesNode, C::PlaybackDirectory, C::PlaySpeed, C::ExitSnapshot,
          C::SaveSnapshot, C::ReloadConfig},
         C::PlaySpeed,
         lock::kPaused},
        {"playback slow and fast: frames arrive",
         {playbackDevice, start, play(PlayBack::SlowPlay), play(PlayBack::FastPlay)},
         {C::TargetCombo, C::WindowSize, C::LightTimesNode, C::PlaybackDirectory, C::FrameStep, C::ExitSnapshot,
          C::SaveSnapshot, C::ReloadConfig}},
        {"playback reports Stop before its end-of-data event: still playing",
         {playbackDevice, start, play(PlayBack::Stop)},
         {C::TargetCombo, C::WindowSize, C::LightTimesNode, C::PlaybackDirectory, C::FrameStep, C::TakeSnapshot,
          C::ExitSnapshot, C::SaveSnapshot, C::ReloadConfig}},
        {"playback in snapshot mode: the play controls wait",
         {playbackDevice, start, play(PlayBack::Play), take},
         with({C::TargetCombo, C::WindowSize, C::LightTimesNode, C::PlaybackDirectory, C::PlayControls, C::PlaySpeed,
               C::FrameStep,
               C::SaveSnapshot, C::ReloadConfig},
              kSnapshotLocks),
         C::PlayControls,
         lock::kSnapshot},
        {"closed after streaming, recording and a snapshot: all reset",
         {camera, start, take, recordingStarts, cameraDoes(Step::Median),
          [](AppState& s) {
              // Trigger, step and stop are set just before closing, so the row shows that closed()
              // clears them together with the recording and snapshot: the result matches the first
              // row exactly.
              s.triggerKnown(true);
              s.captureStopped();
              s.closed();
          }},
         {C::LightTimesNode, C::PlayControls, C::PlaySpeed, C::FrameStep, C::ViewImage, C::TakeSnapshot, C::ExitSnapshot,
          C::SaveSnapshot}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh AppState per row keeps rows independent.
        AppState state;
        for (const Transition& t : row.steps) {
            t(state);
        }
        const Permissions p = permissionsOf(state);
        // Each index below kControls is cast to a Control, so every control is checked, whether or
        // not the row names it.
        for (std::size_t i = 0; i < kControls; ++i) {
            const auto c = static_cast<C>(i);
            // Equality in both directions: a control in locked must be disabled, and any other
            // must be enabled.
            EXPECT_EQ(p.enabled(c), row.locked.count(c) == 0) << controlName(c);
        }
        if (row.reason != nullptr) {
            // ASSERT here ends the whole test, not just this row, so later rows go unchecked after
            // such a failure.
            ASSERT_FALSE(p.enabled(row.about)) << controlName(row.about);
            EXPECT_STREQ(p[row.about].lockedBecause, row.reason) << controlName(row.about);
        }
    }
}

// Names label every failure in the table test, so each must be non-empty and distinct.
TEST(Permissions, EveryControlHasAName) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < kControls; ++i) {
        const std::string name = controlName(static_cast<C>(i));
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

}  // namespace
}  // namespace qor::viewer
