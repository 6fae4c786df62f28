// Leases on pool frames (see <sorrel/frame_lease.h>).
#pragma once

#include "pipeline/frame_buffer.h"

#include <memory>

namespace qor {

// Leases `frame`, which `pool` has lent out: the result shares ownership of
// the frame with a record of this lending, whose end hands the frame back to
// the pool, if the pool still exists and the frame is still lent out under
// this lending. Null for a frame the pool has not lent out.
std::shared_ptr<FrameData> makeLease(const std::shared_ptr<FrameBuffer>& pool, FrameData* frame);

}  // namespace qor
