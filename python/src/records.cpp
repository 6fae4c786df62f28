/*
 * Turns the library's plain structs and enumerations into Python classes with pybind11. Record
 * wraps a py::class_ and adds keyword construction, a field-by-field repr, value equality and no
 * hash; field() chains def_readwrite for each member. The four bind functions each build temporary
 * Records whose classes stay registered in the module after the temporary is gone. bindRecords is
 * the single entry point and runs enums, frame records, property records and smoothing records in
 * that order.
 */
#include "records.h"

#include <smoothing/smoothing_params.h>
#include <smoothing/smoothing_thread.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <string>
#include <vector>

namespace sorrel_py {

namespace {

// A record class: fields read and written by name, keyword construction
// (LightTimesInfo(value=1200); unnamed fields keep their defaults), a repr
// listing the fields and equality field by field (both over the class's
// properties, which are its fields). Nested records and lists
// read as Python objects; a list field is a copy, assigned as a whole.
template <class T>
class Record {
public:
    // Registers the class in `scope`, then adds the constructor, __repr__, __hash__ and __eq__
    // that every record shares.
    Record(py::handle scope, const char* name, const char* doc) : cls(scope, name, doc) {
        // Only keyword arguments are taken; with none, the result is T's value-initialised
        // default.
        cls.def(py::init([](const py::kwargs& fields) {
                    T value{};
                    if (fields.size() != 0) {
                        // A Python view of `value` that does not own it, so
                        // that each field is set through its own converter.
                        const py::object view = py::cast(&value, py::return_value_policy::reference);
                        for (const auto& [key, field] : fields) {
                            // Each assignment goes through the field's property setter, so an
                            // unknown keyword or a value of the wrong type raises and no object is
                            // made.
                            py::setattr(view, key, field);
                        }
                    }
                    // pybind11 copies or moves the filled struct into a new Python instance it
                    // owns.
                    return value;
                }),
                "Keyword arguments set fields by name; the others keep their defaults.");
        cls.def("__repr__", [](const py::object& self) {
            // The name comes from the instance's own type, so the repr reads, for example,
            // LightTimesInfo(min=0, max=0, value=1200).
            std::string text = std::string(py::str(py::type::of(self).attr("__name__"))) + "(";
            bool first = true;
            for (const std::string& name : fieldNames(self)) {
                text += (first ? "" : ", ") + name + "=" + std::string(py::repr(self.attr(name.c_str())));
                first = false;
            }
            return text + ")";
        });
        // Equality is by value and the fields can change, so instances are made unhashable to keep
        // equal objects from hashing differently.
        cls.attr("__hash__") = py::none();  // mutable, compared by value
        cls.def("__eq__", [](const py::object& self, const py::object& other) {
            // The check uses isinstance against the type of self, so an object of another record
            // class compares unequal instead of raising.
            if (!py::isinstance(other, py::type::of(self))) {
                return false;
            }
            for (const std::string& name : fieldNames(self)) {
                // Nested records compare through their own __eq__ and lists element by element, so
                // equality goes all the way down.
                if (!self.attr(name.c_str()).equal(other.attr(name.c_str()))) {
                    return false;
                }
            }
            return true;
        });
    }

    // A Record only builds a class; copying the builder has no use, and each one is used as a
    // single temporary expression.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    template <class M>
    Record& field(const char* name, M T::*member, const char* doc = nullptr) {
        if (doc != nullptr) {
            cls.def_readwrite(name, member, doc);
        } else {
            cls.def_readwrite(name, member);
        }
        return *this;
    }

private:
    // The fields of a record's class, in the order they were defined.
    static std::vector<std::string> fieldNames(const py::object& self) {
        // Field order follows the order of the class's __dict__, which is the order in which
        // field() was called.
        std::vector<std::string> names;
        const py::object property = py::module_::import("builtins").attr("property");
        for (const auto& [key, value] : py::dict(py::type::of(self).attr("__dict__"))) {
            // Only properties defined on this class itself are listed; def_readwrite creates one
            // per field and Record adds no others.
            if (py::isinstance(value, property)) {
                names.push_back(py::str(key));
            }
        }
        return names;
    }

    // pybind11 keeps the registered type in the module, so it outlives this handle.
    py::class_<T> cls;
};

// Registered with py::enum_, so each enumeration converts to and from its Python class;
// properties.cpp also accepts the plain number for an enum value.
void bindEnums(py::module_& m) {
    py::enum_<qor::ImageKind>(m, "ImageKind", "The six planes of a frame, in their fixed order.")
        .value("Depth", qor::Depth)
        .value("Ir", qor::Ir)
        .value("RawG1", qor::RawG1)
        .value("RawG2", qor::RawG2)
        .value("RawG3", qor::RawG3)
        .value("RawG4", qor::RawG4);
    py::enum_<qor::ImgOutKind>(m, "ImgOutKind", "Which planes a device delivers (property img_kinds).")
        .value("DepthOnly", qor::DepthOnly)
        .value("IrOnly", qor::IrOnly)
        .value("DepthIr", qor::DepthIr)
        .value("DepthIrRaw", qor::DepthIrRaw)
        .value("RawOnly", qor::RawOnly);
    py::enum_<qor::ExtTriggerType>(m, "ExtTriggerType", "External trigger type (property ext_trg_type).")
        .value("Standalone", qor::Standalone)
        .value("Slave", qor::Slave)
        .value("Master", qor::Master);
    py::enum_<qor::PlayBack::PlayState>(m, "PlayState", "State of a playback (PlayStatus.state).")
        .value("Stop", qor::PlayBack::Stop)
        .value("Play", qor::PlayBack::Play)
        .value("Pause", qor::PlayBack::Pause)
        .value("FastPlay", qor::PlayBack::FastPlay)
        .value("SlowPlay", qor::PlayBack::SlowPlay);
    py::enum_<qor::SmoothingFilter>(m, "SmoothingFilter", "The filters of a SmoothingStage, in the order they run.")
        .value("Median", qor::SmoothingFilter::Median)
        .value("Bilateral", qor::SmoothingFilter::Bilateral)
        .value("FlyingPixel", qor::SmoothingFilter::FlyingPixel);
}

// Each statement builds a temporary Record, chains its fields and discards the builder, leaving
// the class in `m`.
void bindFrameRecords(py::module_& m) {
    Record<qor::TimeStamp>(m, "TimeStamp", "Capture time stamp.")
        .field("tv_sec", &qor::TimeStamp::tv_sec, "seconds")
        .field("tv_nsec", &qor::TimeStamp::tv_nsec, "nanoseconds, 0-999999999");
    Record<qor::FrameInfo>(m, "FrameInfo", "Header of one plane of a frame.")
        .field("number", &qor::FrameInfo::number, "frame counter of the device")
        .field("time", &qor::FrameInfo::time, "capture time stamp")
        .field("frm_err", &qor::FrameInfo::frm_err, "error bits; bit 0: frames were lost before this one")
        .field("temperature", &qor::FrameInfo::temperature, "sensor temperature word of the device")
        .field("light_cnt", &qor::FrameInfo::light_cnt, "light times (exposure count) in effect")
        .field("conv_stat", &qor::FrameInfo::conv_stat, "bit 0: lens distortion corrected by the library");
    Record<qor::ImageFormat>(m, "ImageFormat", "Geometry of one plane; all zero for a plane not delivered.")
        .field("width", &qor::ImageFormat::width, "samples per row")
        .field("height", &qor::ImageFormat::height, "rows")
        .field("active_start", &qor::ImageFormat::active_start, "x, y of the first valid sample")
        .field("active_w", &qor::ImageFormat::active_w, "width of the valid area, samples")
        .field("active_h", &qor::ImageFormat::active_h, "height of the valid area, rows")
        .field("pixels", &qor::ImageFormat::pixels, "width x height")
        .field("bpp", &qor::ImageFormat::bpp, "bytes per sample")
        .field("size", &qor::ImageFormat::size, "bytes");
    Record<qor::PlayBack::PlayTime>(m, "PlayTime", "Playback position, in frames.")
        .field("total", &qor::PlayBack::PlayTime::total, "playable frames")
        .field("current", &qor::PlayBack::PlayTime::current, "number of the next frame to be read, 0-based");
    Record<qor::PlayStatus>(m, "PlayStatus", "State and rate of a playback.")
        .field("state", &qor::PlayStatus::state, "a PlayState")
        .field("rate", &qor::PlayStatus::rate, "playing rate, 0.01 frame/s; 0xFFFF: none");
    // qor::ConnDevice is exposed under the Python name Device; a recording's entry carries the
    // name 'PlayBack'.
    Record<qor::ConnDevice>(m, "Device", "One entry of a device list.")
        .field("id", &qor::ConnDevice::id, "the device index to open")
        .field("name", &qor::ConnDevice::name, "model name, or 'PlayBack'")
        .field("usb_path", &qor::ConnDevice::usb_path, "USB bus-port path ('1-2'); empty when not a USB camera")
        .field("serial", &qor::ConnDevice::serial, "USB serial number; empty when none");
}

// Records returned or taken by camera properties; LightTimesInfo, AEIntervalInfo,
// SignalThresholdInfo and RangeValueU8 have min, max and value, the shape the int shortcut in
// properties.cpp recognises.
void bindPropertyRecords(py::module_& m) {
    Record<qor::Version>(m, "Version", "A version number.")
        .field("major", &qor::Version::major)
        .field("minor", &qor::Version::minor)
        .field("revision", &qor::Version::revision);
    Record<qor::DeviceInfo>(m, "DeviceInfo", "Identity of the camera (property dev_info).")
        .field("hw_kind", &qor::DeviceInfo::hw_kind, "hardware kind code")
        .field("serial_no", &qor::DeviceInfo::serial_no, "serial number")
        .field("map_ver", &qor::DeviceInfo::map_ver, "version of the camera's parameter map")
        .field("firm_ver", &qor::DeviceInfo::firm_ver, "firmware version")
        .field("adjust_no", &qor::DeviceInfo::adjust_no, "adjustment number")
        .field("ld_wave", &qor::DeviceInfo::ld_wave, "light-source wavelength, nm")
        .field("ld_enable", &qor::DeviceInfo::ld_enable, "light-source enable word")
        .field("correct_calib", &qor::DeviceInfo::correct_calib, "correction calibration revision");
    Record<qor::CamFov>(m, "CamFov", "Field of view, 0.01 degree (property fov).")
        .field("horz", &qor::CamFov::horz)
        .field("vert", &qor::CamFov::vert);
    Record<qor::LensInfo>(m, "LensInfo", "Lens and sensor geometry of the current mode (property lens_info).")
        .field("sens_w", &qor::LensInfo::sens_w, "sensor width, pixels")
        .field("sens_h", &qor::LensInfo::sens_h, "sensor height, pixels")
        .field("focal_len", &qor::LensInfo::focal_len, "focal length, camera's fixed-point form")
        .field("thin_w", &qor::LensInfo::thin_w, "horizontal thinning factor")
        .field("thin_h", &qor::LensInfo::thin_h, "vertical thinning factor")
        .field("crop_x", &qor::LensInfo::crop_x, "crop start on the sensor, pixels")
        .field("crop_y", &qor::LensInfo::crop_y)
        .field("cam_dist", &qor::LensInfo::cam_dist, "the camera corrects distortion itself")
        .field("dist", &qor::LensInfo::dist, "nine distortion parameters, camera form")
        .field("lens_calib", &qor::LensInfo::lens_calib, "lens calibration revision");
    Record<qor::RangeU16>(m, "RangeU16", "A range.")
        .field("min", &qor::RangeU16::min)
        .field("max", &qor::RangeU16::max);
    // range is a RangeU16 and img_kinds a list, so both read as Python objects; a list read is a
    // copy and must be assigned back as a whole.
    Record<qor::ModeInfo>(m, "ModeInfo", "One operating mode (property mode_list).")
        .field("id", &qor::ModeInfo::id, "mode id, the value of property mode")
        .field("description", &qor::ModeInfo::description)
        .field("img_kinds", &qor::ModeInfo::img_kinds, "ImgOutKinds the mode can deliver")
        .field("range", &qor::ModeInfo::range, "distance range, mm")
        .field("fps", &qor::ModeInfo::fps, "frame rate, 0.01 frame/s")
        .field("thin_w", &qor::ModeInfo::thin_w)
        .field("thin_h", &qor::ModeInfo::thin_h)
        .field("crop_x", &qor::ModeInfo::crop_x)
        .field("crop_y", &qor::ModeInfo::crop_y)
        .field("lt_adjustable", &qor::ModeInfo::lt_adjustable, "light times can be changed")
        .field("range_calib", &qor::ModeInfo::range_calib);
    Record<qor::CamFilterInfo>(m, "CamFilterInfo", "Filters the camera applies itself (property cam_filter).")
        .field("cam_med_filt", &qor::CamFilterInfo::cam_med_filt)
        .field("cam_bil_filt", &qor::CamFilterInfo::cam_bil_filt)
        .field("cam_fly_p_filt", &qor::CamFilterInfo::cam_fly_p_filt);
    Record<qor::LightTimesInfo>(m, "LightTimesInfo",
                                "Light times (exposure count); set uses only value, so an int may be set instead.")
        .field("min", &qor::LightTimesInfo::min)
        .field("max", &qor::LightTimesInfo::max)
        .field("value", &qor::LightTimesInfo::value);
    Record<qor::AEIntervalInfo>(m, "AEIntervalInfo", "Auto-exposure interval, frames; set uses only value.")
        .field("min", &qor::AEIntervalInfo::min)
        .field("max", &qor::AEIntervalInfo::max)
        .field("value", &qor::AEIntervalInfo::value);
    Record<qor::SignalThresholdInfo>(m, "SignalThresholdInfo",
                                     "Signal threshold in raw sample units; set uses only value.")
        .field("min", &qor::SignalThresholdInfo::min)
        .field("max", &qor::SignalThresholdInfo::max)
        .field("value", &qor::SignalThresholdInfo::value);
    Record<qor::RangeValueU8>(m, "RangeValueU8", "A value with its range.")
        .field("min", &qor::RangeValueU8::min)
        .field("max", &qor::RangeValueU8::max)
        .field("value", &qor::RangeValueU8::value);
    Record<qor::IntSuppInfo>(m, "IntSuppInfo", "Interference suppression (property int_supp).")
        .field("mode", &qor::IntSuppInfo::mode, "suppression mode, 0-2")
        .field("manual", &qor::IntSuppInfo::manual)
        .field("auto1", &qor::IntSuppInfo::auto1)
        .field("auto2", &qor::IntSuppInfo::auto2)
        .field("auto3", &qor::IntSuppInfo::auto3);
}

// Parameters taken by SmoothingStage.set_params; SmoothingParams nests the other three, so it can
// be written SmoothingParams(median=MedianParams(ksize=5)).
void bindSmoothingRecords(py::module_& m) {
    Record<qor::MedianParams>(m, "MedianParams", "Median filter.")
        .field("ksize", &qor::MedianParams::ksize, "window side, samples: 3 or 5");
    Record<qor::BilateralParams>(m, "BilateralParams", "Bilateral filter.")
        .field("ksize", &qor::BilateralParams::ksize, "window side, samples: 3 or 5")
        .field("sigma_depth", &qor::BilateralParams::sigma_depth, "depth-difference spread, mm")
        .field("sigma_ir", &qor::BilateralParams::sigma_ir, "IR-difference spread, raw IR units")
        .field("sigma_space", &qor::BilateralParams::sigma_space, "spatial spread, pixels");
    Record<qor::FlyingPixelParams>(m, "FlyingPixelParams", "Flying-pixel removal.")
        .field("ksize", &qor::FlyingPixelParams::ksize, "neighbourhood side, samples: 3 or 5")
        .field("log_eval", &qor::FlyingPixelParams::log_eval, "jump measured relative to distance")
        .field("threshold", &qor::FlyingPixelParams::threshold, "mm, or mm per metre with log_eval")
        .field("fast_proc", &qor::FlyingPixelParams::fast_proc, "only the neighbours on the row and column");
    Record<qor::SmoothingParams>(m, "SmoothingParams", "All post-filter parameters (SmoothingStage.set_params).")
        .field("median", &qor::SmoothingParams::median)
        .field("bilateral", &qor::SmoothingParams::bilateral)
        .field("flying_pixel", &qor::SmoothingParams::flying_pixel);
}

}  // namespace

// Enumerations go first, then the records grouped by use.
void bindRecords(py::module_& m) {
    bindEnums(m);
    bindFrameRecords(m);
    bindPropertyRecords(m);
    bindSmoothingRecords(m);
}

}  // namespace sorrel_py
