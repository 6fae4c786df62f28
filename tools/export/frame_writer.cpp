/*
 * Names and writes the files of one frame. fileBase builds the snapshot names shared by the image
 * and deviation files. saveFrame walks the planes in kind order and writes each present plane
 * through the image writers, then writes the point cloud through the PLY writer. `written` gains
 * each name only after its file is written, so when saveFrame returns early it lists just the
 * files already complete.
 */
#include "frame_writer.h"

#include "image_writers.h"
#include "ply_writer.h"

namespace qor::exporter {

namespace {
// "Depth", "Ir" or "Raw" + what + the RAW plane's number (1-4).
std::string fileBase(ImageKind kind, const std::string& what) {
    // Every kind other than Depth and Ir is taken as a RAW plane and numbered as its kind value
    // minus 1.
    switch (kind) {
    case Depth:
        return "Depth" + what;
    case Ir:
        return "Ir" + what;
    default:
        return "Raw" + what + std::to_string(static_cast<int>(kind) - 1);
    }
}
}  // namespace

std::string imageFileBase(ImageKind kind) {
    return fileBase(kind, "Img");
}

std::string deviationFileBase(ImageKind kind) {
    return fileBase(kind, "Std");
}

Result saveFrame(const std::filesystem::path& dir, const Frame& frame, const ImageFormats& formats,
                 const FrameFiles& what, std::vector<std::string>& written) {
    // Cleared first so that it holds only this call's files, including on an early return.
    written.clear();
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = formats[k];
        const ImageData& plane = frame.img[k];
        // A format with no pixels marks a plane the mode lacks; it is skipped, not reported.
        if (f.pixels == 0) {
            continue;
        }
        // The writers read width × height samples from plane.data, so both sizes must agree. For
        // example, a 640×480 plane needs pixels 307200 and 307200 samples.
        if (plane.data.size() != f.pixels || f.pixels != static_cast<std::uint32_t>(f.width) * f.height) {
            return InvalidArgument;
        }
        const std::string base = imageFileBase(static_cast<ImageKind>(k));
        // When both forms are asked for, each plane's ".raw" file is written before its ".csv"
        // file.
        if (what.binary) {
            if (saveRawImage(dir / (base + ".raw"), plane.data.data(), f.width, f.height) != Success) {
                return Failed;
            }
            written.push_back(base + ".raw");
        }
        if (what.csv) {
            if (saveCsvImage(dir / (base + ".csv"), plane.data.data(), f.width, f.height) != Success) {
                return Failed;
            }
            written.push_back(base + ".csv");
        }
    }
    // The PLY file follows all planes. A cloud whose points are all invalid is not empty, so it
    // still gets a file with zero vertices.
    if (what.ply && !frame.pcd.data.empty()) {
        const PlyFormat format = what.plyBinary ? PlyFormat::BinaryLittleEndian : PlyFormat::Ascii;
        if (savePly(dir / "PointCloud.ply", plyPointsFrom(frame.pcd), format) != Success) {
            return Failed;
        }
        written.push_back("PointCloud.ply");
    }
    return Success;
}

}  // namespace qor::exporter
