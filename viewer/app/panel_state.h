// State of the "Post Filter", "Post Process", "View Setting" and "Snapshot
// Setting" sections and of the "Other" window that the shared state groups
// do not hold: the snapshot choices, and texts and pictures that are
// rebuilt when their source changes instead of every frame.
#pragma once

#include "persist/disk_space.h"

#include <array>
#include <cstdint>
#include <string>

namespace qor::viewer {

// The three post-filters of the smoothing stage.
enum class PostFilter { Median, Bilateral, FlyingPixel };

// "##Snapshot Frame Count": the lines and the frame counts they stand for.
inline constexpr std::array<std::uint8_t, 5> kSnapshotFrameCounts{1, 16, 32, 64, 128};

// Image file format of a saved snapshot.
enum SnapshotFileFormat : std::int32_t { kSnapshotBinary = 0, kSnapshotCsv = 1 };

struct PanelState {
    std::uint16_t snapshotFrameIndex = 0;         // line of "##Snapshot Frame Count"
    std::uint8_t snapshotFramesSent = 1;          // frames of the snapshot taken last
    std::int32_t snapshotFileFormat = kSnapshotBinary;
    std::string snapshotDirectoryText;            // UTF-8, what "##Snapshot Directory" shows
    SpaceQuery snapshotSpace = &statvfsSpace;     // free space of the snapshot's volume

    // "Depth Color": the mode range as shown, the colour bar's size in
    // pixels (it spans the panel's widgets) and whether it must be uploaded
    // to texture 2 again.
    std::string rangeMinText = "0 mm";
    std::string rangeMaxText = "65534 mm";
    int colorBarWidth = 300 - 33;
    int colorBarHeight = 20;
    bool colorBarChanged = true;
};

}  // namespace qor::viewer
