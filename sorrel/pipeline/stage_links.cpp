#include "pipeline/stage_links.h"

namespace qor {

// No lens or record stage class is built into this version of the library:
// no stage can produce point clouds or take a camera yet.
bool pointCloudFlagOf(EvtThread&) { return false; }

void handCameraTo(EvtThread&, const std::shared_ptr<Camera>&) {}

}  // namespace qor
