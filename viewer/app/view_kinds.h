// What the two image windows show: the table from a mode's image output
// kind to the selectable views, and from a view to the windows' kinds and
// image formats.
#pragma once

#include <sorrel/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::viewer {

enum class WindowKind : int { Depth = 0, Ir = 1, PointCloud = 2, Raw = 3, None = 4 };

// Which frame image's light times the camera panel shows.
enum class PrimaryImage : std::uint8_t { Depth = 0, Ir = 1, Raw = 2 };

// The frame plane whose header carries the primary image's light times
// (RAW: the first RAW plane).
inline ImageKind primaryPlane(PrimaryImage primary) {
    switch (primary) {
    case PrimaryImage::Ir:
        return Ir;
    case PrimaryImage::Raw:
        return RawG1;
    case PrimaryImage::Depth:
        break;
    }
    return Depth;
}

// View kinds of the "View Image" list.
enum ViewKind : int {
    kViewDepthIr = 0,
    kViewDepthPcd = 1,
    kViewIrPcd = 2,
    kViewIr = 3,
};

struct OutputKindViews {
    bool known = true;                  // the kind is one of ImgOutKind's
    std::vector<std::string> lines;     // the "View Image" combo lines
    std::vector<int> kinds;             // ViewKind per line; empty: nothing to choose
    std::optional<PrimaryImage> primary;  // unset: keep the previous one
    bool depthOnlyPoints = false;       // the point colour cannot be IR (no IR plane)
};

OutputKindViews outputKindViews(int outputKind);

// Title of an image window of `kind` ("Depth Image", ... "None Image"),
// marked "(Snapshot)" in snapshot mode.
const char* windowTitle(WindowKind kind, bool snapshot);

struct ImageWindows {
    std::array<WindowKind, 2> kinds{WindowKind::None, WindowKind::None};
    std::array<ImageFormat, 2> formats{};  // the texture geometry of each window
};

// The windows for view `kinds[index]` (an empty list: both None) with the
// device's formats; at scale 2 each format is doubled (width, height,
// active area = the whole doubled image, pixels and size recomputed).
ImageWindows viewWindows(const std::vector<int>& kinds, std::uint16_t index, const ImageFormats& formats, int scale);

}  // namespace qor::viewer
