// The description of a snapshot ("SnapshotInfo.json"): device, lens, field
// of view, mode with its six image formats, and the processing settings.
#pragma once

#include "persist/json_file.h"
#include "persist/snapshot_settings.h"

#include <sorrel/properties.h>
#include <sorrel/types.h>

namespace qor::viewer {

// What the source reported when the snapshot is saved.
struct SnapshotSource {
    DeviceInfo device;  // CMD_DEV_INFO
    LensInfo lens;      // CMD_LENS_INFO
    CamFov fov;         // CMD_FOV
    ModeInfo mode;      // the entry of CMD_MODE_LIST whose id is CMD_MODE
};

// The tree in the file's member order; every leaf a string.
JsonTree buildSnapshotInfo(const SnapshotSettings& settings, const ImageFormats& formats,
                           const SnapshotSource& source);

}  // namespace qor::viewer
