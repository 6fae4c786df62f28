#include "pipeline/stage_links.h"

#include <sorrel/lens_conv_thread.h>
#include <sorrel/record_thread.h>

namespace qor {

// A stage that only reports the lens kind without being the library's lens
// stage produces no point clouds.
bool pointCloudFlagOf(EvtThread& stage) {
    const auto* lens = dynamic_cast<const LensConvThread*>(&stage);
    return lens != nullptr && lens->pointCloudEnabled();
}

// Record stages describe their recordings from the pipeline's camera.
void handCameraTo(EvtThread& stage, const std::shared_ptr<Camera>& camera) {
    if (auto* record = dynamic_cast<RecordThread*>(&stage)) {
        record->setCamera(camera);
    }
}

}  // namespace qor
