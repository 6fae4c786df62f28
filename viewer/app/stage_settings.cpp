/*
 * Translates ProcessingState into stage notifications. originTransform builds the lens stage's
 * placement, and pushStageSettings sends every enable and parameter. readCameraSteps asks each
 * stage what it can still do itself, rewrites the enables in `p` to match, and returns which steps
 * the camera performs.
 */
#include "app/stage_settings.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>

#include <cmath>
#include <numbers>

namespace qor::viewer {

PosOrgRotation originTransform(const ProcessingState& p) {
    PosOrgRotation pos;
    pos.origin.x = static_cast<std::int16_t>(p.offset[0]);
    pos.origin.y = static_cast<std::int16_t>(p.offset[1]);
    pos.origin.z = static_cast<std::int16_t>(p.offset[2]);
    auto degrees = [](float radians) {
        // Radians become degrees rounded to one decimal. For example, 0.5 rad is 28.6479 degrees;
        // times 10 is 286.479, which rounds to 286, giving 28.6.
        return static_cast<float>(std::round(static_cast<double>(radians) * 180.0 / std::numbers::pi * 10.0) / 10.0);
    };
    pos.rotation.x = degrees(p.rotation[0]);
    pos.rotation.y = degrees(p.rotation[1]);
    pos.rotation.z = degrees(p.rotation[2]);
    return pos;
}

void pushStageSettings(DeviceSession& device, const ProcessingState& p, const AppState& state) {
    // Distortion correction is left alone when the camera does it.
    if (!state.stepOnCamera(Step::Distortion)) {
        device.notify(kLensStage, LensConvThread::CorrectImages{p.distortionEnable});
    }
    device.notify(kLensStage, LensConvThread::WorldCoordinates{p.pcdCoord == 1});
    device.notify(kLensStage, LensConvThread::Placement{originTransform(p)});
    // Only pointColor 1 attaches IR; every other value sends 0.
    device.notify(kLensStage, LensConvThread::AttachIr{static_cast<std::uint8_t>(p.pointColor == 1 ? 1 : 0)});
    const struct {
        Step step;
        SmoothingFilter which;
        bool enable;
    } filters[] = {{Step::Median, SmoothingFilter::Median, p.medianEnable},
                   {Step::Bilateral, SmoothingFilter::Bilateral, p.bilateralEnable},
                   {Step::FlyingPixel, SmoothingFilter::FlyingPixel, p.flyingPixelEnable}};
    for (const auto& f : filters) {
        if (!state.stepOnCamera(f.step)) {
            device.notify(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
        }
    }
    // The smoothing parameters go out even when every filter runs on the camera.
    device.notify(kSmoothingStage, SmoothingThread::SetParams{p.smoothing});
}

CameraSteps readCameraSteps(DeviceSession& device, ProcessingState& p, bool open) {
    CameraSteps onCamera{};
    // Locked: the step or one after it runs on the camera.
    CameraSteps locked{};
    bool lensUsable = true;
    device.notify(kLensStage, LensConvThread::QueryOwnCorrection{&lensUsable});
    // The lens stage cannot correct on its own, so distortion counts as done on the camera and
    // stays enabled. Every filter step is locked as well.
    if (!lensUsable) {
        onCamera[static_cast<std::size_t>(Step::Distortion)] = true;
        p.distortionEnable = true;
        locked.fill(true);
    } else if (open) {
        // The stages are told the enables only while a device is open; when closed, only `p` and
        // the returned flags change.
        device.notify(kLensStage, LensConvThread::CorrectImages{p.distortionEnable});
    }

    // Asked last step first, so that a filter the camera performs locks the
    // ones before it before they are asked.
    struct Filter {
        Step step;
        SmoothingFilter which;
        // A reference, so the loop writes the forced enable straight back into `p`.
        bool& enable;
    };
    Filter filters[] = {
        {Step::FlyingPixel, SmoothingFilter::FlyingPixel, p.flyingPixelEnable},
        {Step::Bilateral, SmoothingFilter::Bilateral, p.bilateralEnable},
        {Step::Median, SmoothingFilter::Median, p.medianEnable},
    };
    for (Filter& f : filters) {
        const auto k = static_cast<std::size_t>(f.step);
        bool usable = true;
        device.notify(kSmoothingStage, SmoothingThread::QueryFilter{f.which, &usable});
        onCamera[k] = !usable;
        if (locked[k]) {
            // A later step runs on the camera: this one runs there too, or not at all.
            f.enable = !usable;
            if (usable && open) {
                device.notify(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
            }
            continue;
        }
        if (!usable) {
            f.enable = true;
            // Locks every step with a lower index than this one, which are the steps asked after
            // it in this loop.
            for (std::size_t j = 0; j < k; ++j) {
                locked[j] = true;
            }
        } else if (open) {
            device.notify(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
        }
    }
    return onCamera;
}

}  // namespace qor::viewer
