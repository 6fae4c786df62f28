/*
 * Exposes three library stages to Python as LensStage, SmoothingStage and RecorderStage, created
 * by the add_lens, add_smoothing and add_recorder methods these functions add to Pipeline. Each
 * wrapper keeps a shared pointer to its Pipeline and the typed stage id. Its methods become typed
 * commands sent through qor::notify by Stage::send, which asks the Pipeline for the PlFw and so
 * raises once the pipeline is closed. The smoothing and record wrappers also keep the stage
 * object, for the calls made on it directly. A record stage is registered with the Pipeline at
 * creation so that next() notes its completion, and each start clears that mark.
 */
#include "stages.h"

#include "call.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>
#include <sorrel/record_thread.h>
#include <sorrel/stage_command.h>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace sorrel_py {

namespace {

// A stage of class S in a pipeline. Keeps the pipeline alive.
template <class S>
struct Stage {
    // Held shared so that the Pipeline outlives every stage object Python still holds.
    std::shared_ptr<Pipeline> pipeline;
    qor::StageId<S> id;

    // Sends a typed command to the stage and returns once it is handled.
    template <class Command>
    void send(const std::string& what, Command command) {
        // The local reference keeps the PlFw alive for the whole call even if close() runs on
        // another thread meanwhile.
        auto pl = pipeline->plfw(what);
        call(what, [&] { return qor::notify(*pl, id, std::move(command)); });
    }
};

struct LensStage : Stage<qor::LensConvThread> {};

struct SmoothingStage : Stage<qor::SmoothingThread> {
    // The same object the pipeline owns, kept here for calls that are not commands.
    std::shared_ptr<qor::SmoothingThread> stage;
};

struct RecorderStage : Stage<qor::RecordThread> {
    std::shared_ptr<qor::RecordThread> stage;
};

void bindLens(py::module_& m, PipelineClass& pipeline) {
    py::class_<LensStage>(m, "LensStage",
                          "The library's lens stage: distortion correction and point clouds (Frame.points).")
        .def_property_readonly(
            "id", [](const LensStage& s) { return s.id.id; }, "The stage id in its pipeline.")
        .def(
            "correct_images",
            [](LensStage& s, bool on) { s.send("correct_images", qor::LensConvThread::CorrectImages{on}); },
            py::arg("on") = true,
            "Writes the distortion-corrected depth and IR planes into the frames (Unsupported when the\n"
            "camera corrects them itself).")
        .def(
            "world_coordinates",
            [](LensStage& s, bool on) { s.send("world_coordinates", qor::LensConvThread::WorldCoordinates{on}); },
            py::arg("on") = true, "Point clouds in world (True) or camera (False) coordinates.")
        .def(
            "placement",
            [](LensStage& s, std::array<std::int16_t, 3> origin, std::array<float, 3> rotation) {
                // The two arrays are copied into the library's placement record; both default to
                // all zeros when omitted.
                qor::PosOrgRotation pos;
                pos.origin = {origin[0], origin[1], origin[2]};
                pos.rotation = {rotation[0], rotation[1], rotation[2]};
                s.send("placement", qor::LensConvThread::Placement{pos});
            },
            py::arg("origin") = std::array<std::int16_t, 3>{}, py::arg("rotation") = std::array<float, 3>{},
            "The camera's placement for world coordinates: rotated by rotation (degrees about x, then\n"
            "y, then z) and moved to origin (mm).")
        .def(
            "attach_ir",
            [](LensStage& s, bool on) {
                // AttachIr carries a byte flag, so True becomes 1 and False 0.
                s.send("attach_ir", qor::LensConvThread::AttachIr{static_cast<std::uint8_t>(on ? 1 : 0)});
            },
            py::arg("on") = true, "Puts each pixel's IR intensity into its point's attr.")
        .def(
            "corrects_distortion",
            [](LensStage& s) {
                // The stage writes its answer through the pointer; this relies on send returning
                // only after the command has been handled, while `own` is still alive.
                bool own = false;
                s.send("corrects_distortion", qor::LensConvThread::QueryOwnCorrection{&own});
                return own;
            },
            "Whether this stage corrects distortion (False: the camera does it).");
    pipeline.def(
        "add_lens",
        [](const std::shared_ptr<Pipeline>& p, bool pointCloud, bool correctImages) {
            LensStage s;
            s.pipeline = p;
            // add() raises through call() when the pipeline refuses the stage, such as after open,
            // and no LensStage is returned.
            s.id = p->add(std::make_shared<qor::LensConvThread>(pointCloud, correctImages), "add_lens");
            return s;
        },
        py::arg("point_cloud") = true, py::arg("correct_images") = false,
        "Appends the lens stage (before open): point_cloud computes Frame.points, correct_images\n"
        "writes the corrected depth and IR planes into the frames.");
}

// Accepts a SmoothingFilter or one of three exact lower-case names; other text raises ValueError,
// and other types go to the enum cast.
qor::SmoothingFilter filterOf(const py::handle& filter) {
    if (py::isinstance<py::str>(filter)) {
        const std::string name = filter.cast<std::string>();
        // Unlike property names, these names are matched exactly, without lowering case.
        for (const auto& [text, value] : {std::pair{"median", qor::SmoothingFilter::Median},
                                          std::pair{"bilateral", qor::SmoothingFilter::Bilateral},
                                          std::pair{"flying_pixel", qor::SmoothingFilter::FlyingPixel}}) {
            if (name == text) {
                return value;
            }
        }
        throw py::value_error("no filter '" + name + "' (median, bilateral, flying_pixel)");
    }
    return filter.cast<qor::SmoothingFilter>();
}

void bindSmoothing(py::module_& m, PipelineClass& pipeline) {
    py::class_<SmoothingStage>(m, "SmoothingStage",
                               "Depth post-filters of the Smoothing library: median, bilateral, flying-pixel\n"
                               "removal, in that order, in place on the depth plane.")
        .def_property_readonly(
            "id", [](const SmoothingStage& s) { return s.id.id; }, "The stage id in its pipeline.")
        .def(
            "enable",
            [](SmoothingStage& s, const py::handle& filter, bool on) {
                s.send("enable", qor::SmoothingThread::EnableFilter{filterOf(filter), on});
            },
            py::arg("filter"), py::arg("on") = true,
            "Switches a filter (a SmoothingFilter, or 'median', 'bilateral', 'flying_pixel').")
        .def(
            "available",
            [](SmoothingStage& s, const py::handle& filter) {
                bool here = false;
                // Same pattern as corrects_distortion: the pointer to `here` must stay valid until
                // send returns.
                s.send("available", qor::SmoothingThread::QueryFilter{filterOf(filter), &here});
                return here;
            },
            py::arg("filter"), "Whether the filter may be applied here (False: the camera applies it).")
        .def(
            "set_params",
            [](SmoothingStage& s, const qor::SmoothingParams& params) {
                s.send("set_params", qor::SmoothingThread::SetParams{params});
            },
            py::arg("params"), "All filter parameters (SmoothingParams); OutOfRange keeps the old ones.")
        .def(
            "set_threads", [](SmoothingStage& s, unsigned count) { s.stage->setThreadCount(count); },
            py::arg("count"), "Threads that filter a frame: 1 or 2.");
    pipeline.def(
        "add_smoothing",
        [](const std::shared_ptr<Pipeline>& p, bool median, bool bilateral, bool flyingPixel) {
            SmoothingStage s;
            s.pipeline = p;
            // Kept in the wrapper before add() hands a reference to the pipeline, so set_threads
            // can still reach it later.
            s.stage = std::make_shared<qor::SmoothingThread>(median, bilateral, flyingPixel);
            s.id = p->add(s.stage, "add_smoothing");
            return s;
        },
        py::arg("median") = false, py::arg("bilateral") = false, py::arg("flying_pixel") = false,
        "Appends the smoothing stage (before open) with these filters switched on.");
}

void bindRecorder(py::module_& m, PipelineClass& pipeline) {
    py::class_<RecorderStage>(m, "RecorderStage",
                              "The library's record stage: appends the frames passing through it to a\n"
                              "recording while one is open.")
        .def_property_readonly(
            "id", [](const RecorderStage& s) { return s.id.id; }, "The stage id in its pipeline.")
        .def(
            "start",
            [](RecorderStage& s, const std::filesystem::path& directory, std::uint32_t frames, std::uint16_t packing,
               bool median, bool bilateral, bool flyingPixel, bool distortion) {
                // The flags record which filters the arriving frames already had, not which ones
                // this stage should apply.
                qor::RecordStart start{directory, frames, packing, median, bilateral, flyingPixel, distortion};
                // Cleared before Start is sent, so `done` reads False for the new recording, and
                // stays cleared even when the send raises.
                s.pipeline->restartRecorder(s.id.id);
                s.send("start recording", qor::RecordThread::Start{std::move(start)});
                // Read after Start has been handled, so it gives the directory the stage has just
                // created.
                return s.stage->recordDirectory();
            },
            py::arg("directory"), py::arg("frames"), py::arg("packing") = 30, py::arg("median") = false,
            py::arg("bilateral") = false, py::arg("flying_pixel") = false, py::arg("distortion") = false,
            "Starts a recording of `frames` frames in a new Rec_YYYYMMDD_HHMMSS under the existing\n"
            "`directory` (`packing` frames per file) and returns its path. The flags tell which\n"
            "filters the frames reaching this stage already had. Frames must be taken from the\n"
            "pipeline meanwhile; `done` turns True once all are written.")
        .def(
            "stop", [](RecorderStage& s) { s.send("stop recording", qor::RecordThread::Stop{}); },
            "Ends the recording early.")
        .def_property_readonly(
            "done", [](const RecorderStage& s) { return s.pipeline->recorderCompleted(s.id.id); },
            "Whether the recording started last is complete (seen by the pipeline's next()).")
        .def_property_readonly(
            "directory", [](const RecorderStage& s) { return s.stage->recordDirectory(); },
            "The directory of the recording started last.");
    pipeline.def(
        "add_recorder",
        [](const std::shared_ptr<Pipeline>& p) {
            RecorderStage s;
            s.pipeline = p;
            s.stage = std::make_shared<qor::RecordThread>();
            s.id = p->add(s.stage, "add_recorder");
            // Registered at once, so next() notes this stage's end of data as completion instead
            // of raising it.
            p->watchRecorder(s.id.id);
            return s;
        },
        "Appends the record stage (before open).");
}

}  // namespace

// Takes the Pipeline class so that each add_* method is defined on sorrel.Pipeline next to the
// stage classes.
void bindStages(py::module_& m, PipelineClass& pipeline) {
    bindLens(m, pipeline);
    bindSmoothing(m, pipeline);
    bindRecorder(m, pipeline);
}

}  // namespace sorrel_py
