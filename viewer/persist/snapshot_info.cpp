// Building the snapshot description.
#include "persist/snapshot_info.h"

#include <string>

namespace qor::viewer {

namespace {

// "kind" of each slot, Depth to RAW G4.
constexpr const char* kKindNames[kImageKinds] = {"Depth", "IR", "Raw G1", "Raw G2", "Raw G3", "Raw G4"};

// Builds one element of "Mode.Images". The slot indexes kKindNames, so it must be below
// kImageKinds.
JsonTree imageElement(std::size_t slot, const ImageFormat& f) {
    JsonTree e;
    e.put("kind", std::string(kKindNames[slot]));
    putNumber(e, "width", f.width);
    putNumber(e, "height", f.height);
    putArray(e, "active_start", f.active_start);
    putNumber(e, "active_w", f.active_w);
    putNumber(e, "active_h", f.active_h);
    putNumber(e, "bpp", f.bpp);
    return e;
}

}  // namespace

// Keys with dots become nested objects, and the order of the puts is the member order in the file.
// The keys are grouped under Snapshot, Device, Lens, Fov, Mode, Smooth and PostProcess.
JsonTree buildSnapshotInfo(const SnapshotSettings& s, const ImageFormats& formats, const SnapshotSource& src) {
    JsonTree t;
    // A frame_count of 1 is the case in which the saver writes no deviation files.
    putNumber(t, "Snapshot.frame_count", s.frame_count);

    const DeviceInfo& d = src.device;
    putNumber(t, "Device.hw_kind", d.hw_kind);
    putNumber(t, "Device.serial_no", d.serial_no);
    putNumber(t, "Device.adjust_no", d.adjust_no);
    putNumber(t, "Device.firm_ver.major", d.firm_ver.major);
    putNumber(t, "Device.firm_ver.minor", d.firm_ver.minor);
    putNumber(t, "Device.firm_ver.revision", d.firm_ver.revision);
    putNumber(t, "Device.ld_wave", d.ld_wave);
    putNumber(t, "Device.ld_enable", d.ld_enable);
    putNumber(t, "Device.correct_calib", d.correct_calib);

    putNumber(t, "Lens.cam_dist", static_cast<std::uint32_t>(src.lens.cam_dist));
    putNumber(t, "Lens.lens_calib", src.lens.lens_calib);
    putNumber(t, "Fov.horz", src.fov.horz);
    putNumber(t, "Fov.vert", src.fov.vert);

    putNumber(t, "Mode.id", src.mode.id);
    t.put("Mode.description", src.mode.description);
    // Children pushed with empty keys are emitted as a JSON array by Boost.PropertyTree's writer.
    // There is one element per slot in slot order, Depth first, including planes that have 0
    // pixels.
    JsonTree images;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        images.push_back(JsonTree::value_type("", imageElement(k, formats[k])));
    }
    t.add_child("Mode.Images", images);
    putNumber(t, "Mode.range.min", src.mode.range.min);
    putNumber(t, "Mode.range.max", src.mode.range.max);
    putNumber(t, "Mode.fps", src.mode.fps);
    putNumber(t, "Mode.range_calib", src.mode.range_calib);

    // From here on the values come from SnapshotSettings, the viewer's own state, rather than from
    // the device.
    putNumber(t, "Smooth.med_filt", s.med_filt);
    putNumber(t, "Smooth.bil_filt", s.bil_filt);
    putNumber(t, "Smooth.fly_p_filt", s.fly_p_filt);
    putNumber(t, "PostProcess.Distortion", s.distortion);
    putNumber(t, "PostProcess.PointCloud.origin", s.origin);
    putArray(t, "PostProcess.PointCloud.offset", s.offset);
    putArray(t, "PostProcess.PointCloud.rotation", s.rotation);
    return t;
}

}  // namespace qor::viewer
