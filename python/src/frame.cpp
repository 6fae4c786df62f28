/*
 * Wraps a leased frame as sorrel.Frame and exposes its sample vectors as NumPy arrays that view
 * the frame's memory without copying. The constructor moves the lease onto the heap and gives it
 * to a capsule. Every array gets that capsule as its base, so the lease, and the frame with it,
 * outlives the Frame object for as long as any array does. Each accessor goes through held(),
 * which raises ValueError once release() has cleared the data pointer. bindFrame registers the
 * class, the NumPy dtype of Point3d and three module constants.
 */
#include "frame.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorrel_py {

namespace {
// The fps value that means no rate has been measured yet; the rate property turns it into None.
constexpr std::uint32_t kNoRate = qor::kFpsUnknown;
}  // namespace

// The formats are shared with the Pipeline. A later start() gives the pipeline a new object, so
// this frame keeps the formats of its own run.
Frame::Frame(qor::FrameLease lease, std::shared_ptr<const qor::ImageFormats> f) : formats(std::move(f)) {
    // The lease goes on the heap so that its lifetime is tied to the capsule, not to this object.
    // The capsule's destructor deletes it when the last Python reference is dropped, and `data`
    // stays valid for as long as `keeper` holds it.
    auto* owned = new qor::FrameLease(std::move(lease));
    data = owned->get();
    keeper = py::capsule(owned, [](void* p) { delete static_cast<qor::FrameLease*>(p); });
}

const qor::FrameData& Frame::held() const {
    // After release() the frame may already be back in the pool, so nothing may be read through
    // data.
    if (data == nullptr) {
        throw py::value_error("the frame was released");
    }
    return *data;
}

py::object Frame::plane(qor::ImageKind kind) const {
    const std::vector<std::uint16_t>& samples = held().img[kind].data;
    // An empty sample vector means this plane was not delivered in this frame.
    if (samples.empty()) {
        return py::none();
    }
    constexpr auto sample = static_cast<py::ssize_t>(sizeof(std::uint16_t));
    // The plane as the run's format describes it. A frame whose sample count
    // does not match, or that came before its run's formats were read (a
    // start on another thread while this one waited), is shown flat rather
    // than misread.
    const qor::ImageFormat format = formats ? (*formats)[kind] : qor::ImageFormat{};
    // Example: a 640 x 480 format with 307200 samples becomes a (480, 640) array with strides
    // (1280, 2). With 1000 samples, or with width 0 because formats is null, the result is a flat
    // array of 1000. The product is formed in size_t.
    if (format.width != 0 && std::size_t{format.width} * format.height == samples.size()) {
        // Passing keeper as the base makes NumPy hold the capsule, so this array keeps the lease
        // alive after the Frame is released or collected.
        return py::array_t<std::uint16_t>({py::ssize_t{format.height}, py::ssize_t{format.width}},
                                          {format.width * sample, sample}, samples.data(), keeper);
    }
    return py::array_t<std::uint16_t>({static_cast<py::ssize_t>(samples.size())}, {sample}, samples.data(), keeper);
}

py::tuple Frame::raw() const {
    return py::make_tuple(plane(qor::RawG1), plane(qor::RawG2), plane(qor::RawG3), plane(qor::RawG4));
}

py::object Frame::points() const {
    const std::vector<qor::Point3d>& cloud = held().pcd.data;
    if (cloud.empty()) {
        return py::none();
    }
    // The stride is sizeof(Point3d), so each element maps one struct through the dtype registered
    // in bindFrame. That registration must exist before this array type is used.
    return py::array_t<qor::Point3d>({static_cast<py::ssize_t>(cloud.size())},
                                     {static_cast<py::ssize_t>(sizeof(qor::Point3d))}, cloud.data(), keeper);
}

const qor::FrameInfo& Frame::planeInfo(qor::ImageKind kind) const { return held().img[kind].info; }

const qor::FrameInfo& Frame::info() const {
    const qor::FrameData& f = held();
    // Returns the header of the first non-empty plane in the order of the img array. When no plane
    // was delivered, it falls back to the Depth header.
    for (const qor::ImageData& plane : f.img) {
        if (!plane.data.empty()) {
            return plane.info;
        }
    }
    return f.img[qor::Depth].info;
}

const qor::Frame& Frame::frame() const { return held(); }

void Frame::release() {
    // Clearing data makes later accessors raise. Replacing keeper drops only this object's
    // reference to the capsule, so arrays already taken keep the lease.
    data = nullptr;
    keeper = py::none();
}

void bindFrame(py::module_& m) {
    // Declares the structured dtype with the fields in this order; points() depends on it to build
    // py::array_t<qor::Point3d>.
    PYBIND11_NUMPY_DTYPE(qor::Point3d, attr, x, y, z);
    py::class_<Frame>(m, "Frame",
                      "One frame of a pipeline. Its planes are uint16 arrays over the frame's own memory\n"
                      "(no copy); the frame goes back to the pipeline when this object and every array\n"
                      "taken from it are gone, so keep copies (array.copy()) of what you store. release()\n"
                      "or a `with` block drops this object's hold at once.")
        .def_property_readonly(
            "depth", [](const Frame& f) { return f.plane(qor::Depth); },
            "Depth, mm (0: no distance, 0xFFFF: invalid), uint16 (height, width); None when not delivered.")
        .def_property_readonly(
            "ir", [](const Frame& f) { return f.plane(qor::Ir); },
            "IR intensity, uint16 (height, width); None when not delivered.")
        .def_property_readonly("raw", &Frame::raw,
                               "The RAW planes G1-G4: a tuple of four uint16 arrays, None for those not delivered.")
        .def_property_readonly("points", &Frame::points,
                               "Point cloud (with a lens stage): structured array of (attr uint32, x, y, z float32),\n"
                               "one point per depth pixel in pixel order, mm. attr 0xFFFFFFFF: no depth there;\n"
                               "otherwise 0, or the IR intensity when the lens stage attaches it.\n"
                               "points.view(numpy.float32).reshape(-1, 4)[:, 1:] gives x, y, z without a copy.")
        .def("plane", &Frame::plane, py::arg("kind"), "Plane `kind` (a sorrel.ImageKind) as the properties above.")
        .def_property_readonly(
            "info", [](const Frame& f) { return f.info(); },
            "FrameInfo of the first delivered plane (depth, else IR, else RAW).")
        .def(
            "plane_info", [](const Frame& f, qor::ImageKind kind) { return f.planeInfo(kind); }, py::arg("kind"),
            "FrameInfo of plane `kind`.")
        .def_property_readonly(
            "number", [](const Frame& f) { return f.info().number; }, "Frame counter of the device.")
        .def_property_readonly(
            "timestamp",
            [](const Frame& f) {
                const qor::TimeStamp& t = f.info().time;
                // Example: tv_sec 12 and tv_nsec 500000000 give 12.5. A double keeps only about 15
                // to 16 significant digits, so large second counts lose the last nanoseconds.
                return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
            },
            "Capture time, seconds (info.time holds it exactly).")
        .def_property_readonly(
            "temperature", [](const Frame& f) { return f.info().temperature; },
            "Sensor temperature word of the device.")
        .def_property_readonly(
            "light_times", [](const Frame& f) { return f.info().light_cnt; }, "Light times (exposure count).")
        .def_property_readonly(
            "errors", [](const Frame& f) { return f.info().frm_err; },
            "Error bits; bit 0 (sorrel.FRAMES_LOST): frames were lost before this one.")
        .def_property_readonly(
            "rate",
            [](const Frame& f) -> py::object {
                const std::uint16_t fps = f.frame().fps;
                // fps is kept in hundredths of a frame per second, so 2997 becomes 29.97.
                return fps == kNoRate ? py::object(py::none()) : py::object(py::float_(fps / 100.0));
            },
            "Measured frame rate, frames per second; None while not measured.")
        .def_property_readonly(
            "play_time", [](const Frame& f) { return f.frame().play_time; },
            "Playback position after this frame (PlayTime); zero for a camera.")
        .def("release", &Frame::release,
             "Drops this object's hold on the frame; arrays taken from it keep the frame until they are gone.")
        .def_property_readonly("released", &Frame::released)
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__", [](Frame& f, const py::args&) { f.release(); }, "Releases the frame.")
        .def("__repr__", [](const Frame& f) {
            // This is checked first, because frame() and info() would raise ValueError on a
            // released frame.
            if (f.released()) {
                return std::string("<sorrel.Frame (released)>");
            }
            std::string planes;
            // Joins the names of the delivered planes with ", " and appends "points" when a point
            // cloud is present.
            for (std::size_t k = 0; k < qor::kImageKinds; ++k) {
                if (!f.frame().img[k].data.empty()) {
                    planes += (planes.empty() ? "" : ", ") +
                              std::string(qor::imageKindName(static_cast<qor::ImageKind>(k)));
                }
            }
            return "<sorrel.Frame " + std::to_string(f.info().number) + ": " + planes +
                   (f.frame().pcd.data.empty() ? "" : ", points") + ">";
        });
    // These constants are exported so that Python code can test errors and samples without
    // hard-coding values; INVALID_DEPTH matches the depth value that the depth docstring calls
    // invalid.
    m.attr("FRAMES_LOST") = qor::kFrmErrLost;
    m.attr("INVALID_DEPTH") = std::uint16_t{0xFFFF};
    m.attr("INVALID_POINT") = qor::kInvalidPoint;
}

}  // namespace sorrel_py
