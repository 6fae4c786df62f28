// What a snapshot is saved with, filled by the viewer from its current state.
#pragma once

#include <array>
#include <cstdint>

namespace qor::viewer {

struct SnapshotSettings {
    std::int32_t format = 0;         // 0 binary images (".raw"), 1 CSV images (".csv")
    std::uint8_t frame_count = 1;    // frames the snapshot was taken over, 1-255
    bool med_filt = false;           // post-filter median on
    bool bil_filt = false;           // post-filter bilateral on
    bool fly_p_filt = false;         // post-filter flying-pixel removal on
    bool distortion = false;         // distortion correction on
    std::int32_t origin = 0;         // point-cloud coordinates: 0 camera, 1 world
    std::array<std::int16_t, 3> offset{};  // world origin offset x, y, z, mm
    std::array<float, 3> rotation{};       // world rotation about x, y, z, radians
    bool ply_binary = false;         // "PointCloud.ply" as binary little-endian PLY (else ASCII)
};

}  // namespace qor::viewer
