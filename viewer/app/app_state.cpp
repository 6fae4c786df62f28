/*
 * Each AppState transition assigns just the members its event determines. opened and closed reset
 * capture, record and snapshot together, and closed also clears the mode and the device facts. The
 * snapshot phase advances only from Collecting to Complete, under guards, and stepOnCamera derives
 * its answer from the stored camera steps.
 */
#include "app/app_state.h"

namespace qor::viewer {

void AppState::targetChosen(std::uint32_t target) { target_ = target; }

// The mode, camera steps and slave flag are left as they are, unlike in closed.
void AppState::opened() {
    device_ = DeviceStatus::Stopped;
    started_ = false;
    record_ = RecordStatus::Stopped;
    snapshot_ = SnapshotPhase::Off;
}

void AppState::closed() {
    device_ = DeviceStatus::Closed;
    started_ = false;
    record_ = RecordStatus::Stopped;
    snapshot_ = SnapshotPhase::Off;
    mode_ = {};
    cameraSteps_ = {};
    slave_ = false;
}

void AppState::captureStarted() {
    started_ = true;
    device_ = DeviceStatus::Streaming;
}

void AppState::captureStopped() {
    started_ = false;
    device_ = DeviceStatus::Stopped;
}

// started_ is not touched; it keeps the value captureStopped gave it.
void AppState::timedOut() { device_ = DeviceStatus::StoppingTimeout; }

void AppState::playStateRead(PlayBack::PlayState play) {
    // While closed, a late play-state report cannot make the device look open.
    if (!open()) {
        return;
    }
    switch (play) {
    case PlayBack::Stop:
        device_ = DeviceStatus::Stopped;
        break;
    case PlayBack::Play:
        device_ = DeviceStatus::Streaming;
        break;
    case PlayBack::Pause:
        device_ = DeviceStatus::Pause;
        break;
    case PlayBack::FastPlay:
        device_ = DeviceStatus::Fast;
        break;
    case PlayBack::SlowPlay:
        device_ = DeviceStatus::Slow;
        break;
    }
}

void AppState::recordStatusChanged(RecordStatus status) {
    record_ = status;
    // Starting a recording leaves snapshot mode; other statuses leave the snapshot as it is.
    if (status == RecordStatus::Recording) {
        snapshot_ = SnapshotPhase::Off;
    }
}

void AppState::snapshotTaken(std::uint8_t frames) {
    snapshot_ = SnapshotPhase::Collecting;
    snapshotFrames_ = frames;
}

void AppState::snapshotCompleted(bool collected) {
    // Only a collection still in progress completes, and only with collected true and a current
    // mode; a stale report or no mode changes nothing.
    if (snapshot_ == SnapshotPhase::Collecting && collected && mode_.index) {
        snapshot_ = SnapshotPhase::Complete;
    }
}

void AppState::snapshotExited() { snapshot_ = SnapshotPhase::Off; }

void AppState::panelToggled() { panelHidden_ = !panelHidden_; }

void AppState::modeRefreshed(const ModeFacts& facts) { mode_ = facts; }

void AppState::cameraStepsRead(const CameraSteps& steps) { cameraSteps_ = steps; }

void AppState::triggerKnown(bool slave) { slave_ = slave; }

bool AppState::stepOnCamera(Step step) const {
    // Scans from the given step to the last one, e.g. cameraSteps_ {false, false, true, false}
    // answers true for Median, Bilateral and FlyingPixel and false for Distortion.
    for (std::size_t k = static_cast<std::size_t>(step); k < kSteps; ++k) {
        if (cameraSteps_[k]) {
            return true;
        }
    }
    return false;
}

}  // namespace qor::viewer
