// sorrel.Frame: one frame lent by a pipeline, its planes as NumPy arrays
// over the frame's own memory.
//
// Ownership: the frame's lease lives in a capsule; the Frame and every array
// taken from it hold that capsule (the arrays as their base object). The
// frame goes back to the pipeline's pool when the last of them is gone:
// release() (or the end of a `with` block) drops the Frame's own hold, and
// arrays still alive keep the frame until they are collected. The lease
// keeps the frame's memory valid also after the pipeline is stopped, closed
// or collected, so an array never views freed memory.
#pragma once

#include <sorrel/frame_lease.h>
#include <sorrel/types.h>

#include <pybind11/pybind11.h>

#include <memory>

namespace sorrel_py {

namespace py = pybind11;

class Frame {
public:
    // `formats`: the plane formats of the run the frame belongs to (null:
    // not known; the planes are then flat arrays).
    Frame(qor::FrameLease lease, std::shared_ptr<const qor::ImageFormats> formats);

    // uint16 (height, width) array viewing plane `kind`; None when the frame
    // has no such plane.
    py::object plane(qor::ImageKind kind) const;
    // The four RAW planes (RAW G1 ... G4), each as plane() gives it.
    py::tuple raw() const;
    // The point cloud as a structured array of (attr, x, y, z), one point
    // per depth pixel; None without a lens stage computing point clouds.
    py::object points() const;
    // Header of plane `kind`.
    const qor::FrameInfo& planeInfo(qor::ImageKind kind) const;
    // Header of the first plane delivered (depth, else IR, else RAW).
    const qor::FrameInfo& info() const;
    const qor::Frame& frame() const;

    // Drops this object's hold on the frame (arrays keep theirs).
    void release();
    bool released() const { return data == nullptr; }

private:
    const qor::FrameData& held() const;

    // Capsule owning the FrameLease; None once released.
    py::object keeper;
    // The leased frame; valid while `keeper` holds the lease, null after release.
    const qor::FrameData* data = nullptr;
    std::shared_ptr<const qor::ImageFormats> formats;
};

// Defines sorrel.Frame in `m`.
void bindFrame(py::module_& m);

}  // namespace sorrel_py
