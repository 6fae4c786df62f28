// What the processing settings mean to the viewer's stages: the world
// origin's placement for the lens stage, and every setting pushed at once
// when a device opens or the configuration is reloaded.
#pragma once

#include "app/app_state.h"
#include "app/device_session.h"
#include "app/viewer_state.h"

#include <sorrel/lens_conv.h>

namespace qor::viewer {

// The offsets as signed 16-bit millimetres, the angles in degrees rounded
// to a tenth (as the panel shows them).
PosOrgRotation originTransform(const ProcessingState& p);

// Sends every setting to the current pipeline's stages, the steps the
// camera performs itself excepted.
void pushStageSettings(DeviceSession& device, const ProcessingState& p, const AppState& state);

// Asks the stages which steps the camera performs itself (the lens stage,
// then the flying-pixel, bilateral and median filters), and makes the
// enables follow: a step the camera performs is enabled, a step before it
// disabled (it can no longer run before it). While a device is open the
// stages get the enables of the steps they may run.
CameraSteps readCameraSteps(DeviceSession& device, ProcessingState& p, bool open);

}  // namespace qor::viewer
