// sorrel.Pipeline: a PlFw on the camera, the emulated camera or a
// recording, driven from Python.
//
// Threads: Python calls reach the library without the interpreter lock
// (see call.h). Each call holds its own reference to the PlFw, so close()
// from another thread ends a wait in next() (with Canceled) and the PlFw is
// destroyed after the last call into it has returned.
#pragma once

#include "call.h"

#include <sorrel/plfw.h>
#include <sorrel/stage_command.h>
#include <sorrel/types.h>

#include <pybind11/pybind11.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorrel_py {

namespace py = pybind11;

class Pipeline {
public:
    // The USB camera, or the library's emulated camera.
    static std::shared_ptr<Pipeline> camera(bool emulated);
    // A recording directory.
    static std::shared_ptr<Pipeline> recording(const std::filesystem::path& directory);
    // Closes the pipeline.
    ~Pipeline();

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    std::vector<qor::ConnDevice> devices();

    // Appends a stage (before open); the pipeline owns it from then on.
    template <class Stage>
    qor::StageId<Stage> add(std::shared_ptr<Stage> stage, const std::string& what) {
        auto pl = plfw(what);
        qor::StageId<Stage> id;
        call(what, [&] { return qor::addStage(*pl, std::move(stage), id); });
        return id;
    }

    // Opens device `device` and starts the stages.
    void open(unsigned short device);
    // Starts capture (opening device 0 first when not open); a recording
    // that has ended is started again from its beginning.
    void start();
    void stop();
    // Shuts the pipeline down and lets the PlFw go; every later call raises.
    // Frames and arrays still held stay valid.
    void close();
    bool closed() const { return pl == nullptr; }

    // The next frame, waiting at most `timeout` seconds (None: no limit);
    // None at the end of a recording, and after it until start(). Raises sorrel.Error for a stage's
    // error event and for a timeout, KeyboardInterrupt on Ctrl-C.
    py::object next(std::optional<double> timeout);

    py::object get(const py::handle& key);
    void set(const py::handle& key, const py::handle& value);

    // The PlFw for a call described by `what`; raises once closed.
    std::shared_ptr<qor::PlFw> plfw(const std::string& what) const;

    // Record stages: their completion (EndOfData of the stage) is noted by
    // next() instead of raised.
    void watchRecorder(unsigned short id) { recorders.insert(id); }
    void restartRecorder(unsigned short id) { completed.erase(id); }
    bool recorderCompleted(unsigned short id) const { return completed.count(id) != 0; }

    std::string describe() const;

private:
    Pipeline(qor::CameraType type, std::shared_ptr<qor::PlFw> pl, std::filesystem::path source);
    // `what` with a hint when the pipeline is not open or not started.
    std::string hint(std::string what) const;

    qor::CameraType type;
    std::shared_ptr<qor::PlFw> pl;  // null once closed
    std::filesystem::path source;   // the recording; empty for a camera
    bool opened = false;
    bool started = false;
    bool ended = false;  // the recording reached its end (capture still on)
    // The plane formats of the current run, shared with its frames.
    std::shared_ptr<const qor::ImageFormats> formats;
    std::set<unsigned short> recorders;
    std::set<unsigned short> completed;
};

using PipelineClass = py::class_<Pipeline, std::shared_ptr<Pipeline>>;

// Defines sorrel.Pipeline and sorrel.devices in `m`.
PipelineClass bindPipeline(py::module_& m);

}  // namespace sorrel_py
