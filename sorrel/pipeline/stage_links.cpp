#include "pipeline/stage_links.h"

#include <sorrel/lens_conv_thread.h>

namespace qor {

// A stage that only reports the lens kind without being the library's lens
// stage produces no point clouds.
bool pointCloudFlagOf(EvtThread& stage) {
    const auto* lens = dynamic_cast<const LensConvThread*>(&stage);
    return lens != nullptr && lens->pointCloudEnabled();
}

// No record stage class is built into this version of the library yet.

void handCameraTo(EvtThread&, const std::shared_ptr<Camera>&) {}

}  // namespace qor
