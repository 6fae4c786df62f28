// Files of one frame: its image planes as binary and/or CSV images and its
// point cloud as a PLY file (ASCII or binary little-endian), named as in a snapshot ("DepthImg",
// "IrImg", "RawImg1" ... "RawImg4" with ".raw" or ".csv"; "PointCloud.ply").
#pragma once

#include <sorrel/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qor::exporter {

struct FrameFiles {
    bool binary = true;  // ".raw" images
    bool csv = false;    // ".csv" images
    bool ply = false;    // "PointCloud.ply" from the frame's point cloud
    bool plyBinary = false;  // ... as binary little-endian PLY instead of ASCII
};

// Base name of the image file of plane `kind` ("DepthImg", "IrImg",
// "RawImg1" ... "RawImg4").
std::string imageFileBase(ImageKind kind);
// Base name of the standard-deviation image of plane `kind` in a snapshot
// ("DepthStd", "IrStd", "RawStd1" ... "RawStd4").
std::string deviationFileBase(ImageKind kind);

// Writes into the existing directory `dir` every plane whose format has
// pixels (and whose samples match it), and the valid points of the frame's
// point cloud when asked (a frame without points writes no PLY file).
// `written` receives the file names in writing order. Failed at the first
// file that cannot be written; InvalidArgument when a plane's samples do not
// match its format.
Result saveFrame(const std::filesystem::path& dir, const Frame& frame, const ImageFormats& formats,
                 const FrameFiles& what, std::vector<std::string>& written);

}  // namespace qor::exporter
