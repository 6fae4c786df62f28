// What the controller needs of its stages beyond their public interface:
// whether a lens stage produces point clouds (so that frames get point
// arrays), handing the pipeline's camera to a record stage, and ending a
// stage's worker for good before the stage is let go.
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

struct StageLifetime {
    // Shuts the stage down through its own (virtual) shutdown while the
    // stage is whole, and waits for its worker, also one a failed shutdown
    // left behind. Afterwards no hook of the stage runs any more.
    static void endWorker(EvtThread& stage) { stage.stopWorker(); }
};

}  // namespace qor
