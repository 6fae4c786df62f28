#include "pipeline/stage_links.h"

#include <sorrel/record_thread.h>

namespace qor {

// No lens or record stage class is built into this version of the library:
// no stage can produce point clouds or take a camera yet.
bool pointCloudFlagOf(EvtThread&) { return false; }

// Record stages describe their recordings from the pipeline's camera.
void handCameraTo(EvtThread& stage, const std::shared_ptr<Camera>& camera) {
    if (auto* record = dynamic_cast<RecordThread*>(&stage)) {
        record->setCamera(camera);
    }
}

}  // namespace qor
