// What the controller needs to know of the library's own stage classes:
// whether a lens stage produces point clouds (so that frames get point
// arrays), and handing the pipeline's camera to a record stage.
#pragma once

#include <sorrel/camera.h>
#include <sorrel/evt_thread.h>

#include <memory>

namespace qor {

// The point-cloud flag of a stage whose kind is LensConvStage.
bool pointCloudFlagOf(EvtThread& stage);

// Gives a stage whose kind is RecordStage the camera that describes its
// recordings.
void handCameraTo(EvtThread& stage, const std::shared_ptr<Camera>& camera);

}  // namespace qor
