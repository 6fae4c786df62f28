/*
 * Turns a mode's output kind into the "View Image" choices and the primary image, and names the
 * image windows. It also turns the chosen view plus the device formats into the two windows' kinds
 * and texture formats, multiplied by the layout scale.
 */
#include "app/view_kinds.h"

namespace qor::viewer {

OutputKindViews outputKindViews(int outputKind) {
    OutputKindViews v;
    switch (outputKind) {
    case DepthOnly:
        v.lines = {"Depth + Point Cloud"};
        v.kinds = {kViewDepthPcd};
        v.primary = PrimaryImage::Depth;
        v.depthOnlyPoints = true;
        break;
    case IrOnly:
        v.lines = {"IR"};
        v.kinds = {kViewIr};
        v.primary = PrimaryImage::Ir;
        break;
    case DepthIr:
    case DepthIrRaw:
        v.lines = {"Depth + IR", "Depth + Point Cloud", "IR + Point Cloud"};
        v.kinds = {kViewDepthIr, kViewDepthPcd, kViewIrPcd};
        // Both Depth+IR kinds offer the same three views; only the primary image differs, with Raw
        // for DepthIrRaw.
        v.primary = outputKind == DepthIr ? PrimaryImage::Depth : PrimaryImage::Raw;
        break;
    case RawOnly:
        // RAW output leaves kinds empty, so no view can be chosen.
        v.lines = {"None"};
        v.primary = PrimaryImage::Raw;
        v.depthOnlyPoints = true;
        break;
    default:
        // An unknown kind leaves primary unset, so the previous primary image is kept.
        v.known = false;
        v.lines = {"None"};
        break;
    }
    return v;
}

const char* windowTitle(WindowKind kind, bool snapshot) {
    switch (kind) {
    case WindowKind::Depth:
        return snapshot ? "Depth Image (Snapshot)" : "Depth Image";
    case WindowKind::Ir:
        return snapshot ? "IR Image (Snapshot)" : "IR Image";
    case WindowKind::PointCloud:
        return snapshot ? "Point Cloud (Snapshot)" : "Point Cloud";
    case WindowKind::Raw:
        return snapshot ? "RAW Image (Snapshot)" : "RAW Image";
    case WindowKind::None:
        break;
    }
    return "None Image";
}

namespace {

ImageFormat scaled(ImageFormat f, int scale) {
    if (scale < 2) {
        return f;
    }
    const auto s = static_cast<std::uint16_t>(scale);
    f.width = static_cast<std::uint16_t>(f.width * s);
    f.height = static_cast<std::uint16_t>(f.height * s);
    // Example at scale 2: 640x480 becomes 1280x960 with 1228800 pixels and a size of 1228800 times
    // bpp. The active area is reset to the whole image, dropping any previous start offset.
    f.active_start = {0, 0};
    f.active_w = f.width;
    f.active_h = f.height;
    f.pixels = static_cast<std::uint32_t>(f.width) * f.height;
    f.size = static_cast<std::uint64_t>(f.pixels) * f.bpp;
    return f;
}

}  // namespace

ImageWindows viewWindows(const std::vector<int>& kinds, std::uint16_t index, const ImageFormats& formats, int scale) {
    ImageWindows w;
    if (kinds.empty()) {
        return w;
    }
    // An index past the list gives -1, which matches no view, so both windows stay None with
    // value-initialised formats.
    const int view = index < kinds.size() ? kinds[index] : -1;
    switch (view) {
    case kViewDepthIr:
        w.kinds = {WindowKind::Depth, WindowKind::Ir};
        w.formats = {formats[Depth], formats[Ir]};
        break;
    case kViewDepthPcd:
        w.kinds = {WindowKind::Depth, WindowKind::PointCloud};
        // Only the image window gets a format; the point-cloud window's format stays
        // value-initialised.
        w.formats[0] = formats[Depth];
        break;
    case kViewIrPcd:
        w.kinds = {WindowKind::Ir, WindowKind::PointCloud};
        w.formats[0] = formats[Ir];
        break;
    case kViewIr:
        w.kinds = {WindowKind::Ir, WindowKind::None};
        w.formats[0] = formats[Ir];
        break;
    default:
        break;
    }
    for (auto& f : w.formats) {
        f = scaled(f, scale);
    }
    return w;
}

}  // namespace qor::viewer
