/*
 * Binds sorrel.Pipeline, a wrapper that owns a shared PlFw and keeps its own opened, started and
 * ended flags, so that calls made in the wrong state fail with a hint. Library calls go through
 * runUnlocked or call, which release the interpreter lock and capture the log lines; failures
 * become sorrel.Error. The factories create the PlFw and add the wrapper to a weak list, which an
 * atexit hook closes. next() waits for frames in short slices so that Ctrl-C is noticed, and it
 * treats the end of a recording and a finished recorder stage as non-errors. close() takes the
 * PlFw out first, so that every later call sees a closed pipeline.
 */
#include "pipeline.h"

#include "frame.h"
#include "properties.h"

#include <sorrel/emulated_camera.h>
#include <sorrel/playback.h>
#include <sorrel/property_types.h>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace sorrel_py {

namespace {

using Clock = std::chrono::steady_clock;

// A wait for a frame is cut into slices this long, between which Ctrl-C
// (a pending signal) is checked with the interpreter lock held.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

// Pipelines not yet closed, closed at interpreter exit so that no stage
// thread outlives the interpreter. Touched with the interpreter lock held.
std::vector<std::weak_ptr<Pipeline>>& openPipelines() {
    // A function-local static is built on first use, so it exists before track() or closeAtExit()
    // reach it.
    static std::vector<std::weak_ptr<Pipeline>> list;
    return list;
}

void track(const std::shared_ptr<Pipeline>& p) {
    auto& list = openPipelines();
    // Expired entries are pruned at each registration, so the list grows only with pipelines that
    // are still alive.
    std::erase_if(list, [](const std::weak_ptr<Pipeline>& w) { return w.expired(); });
    list.push_back(p);
}

void closeAtExit() {
    // The list is swapped for an empty one before the loop, so the loop runs over its own vector.
    // Pipelines that are already collected fail lock() and are skipped.
    for (const auto& weak : std::exchange(openPipelines(), {})) {
        if (const auto p = weak.lock()) {
            p->close();
        }
    }
}

std::shared_ptr<qor::PlFw> makePlFw(qor::CameraType type, const void* param, const std::string& what) {
    std::shared_ptr<qor::PlFw> pl;
    // The PlFw is constructed with the interpreter lock released and with its log captured, like
    // any other library call. The constructor reports its result through r.
    const Outcome out = runUnlocked([&] {
        qor::Result r = qor::Failed;
        pl = std::make_shared<qor::PlFw>(type, param, r);
        return r;
    });
    // On failure raiseError throws, so the local pl is dropped and no wrapper is created.
    if (out.result != qor::Success) {
        raiseError(out.result, what, qor::kNoStage, out.lines);
    }
    printLines(out.lines);
    return pl;
}

// What `for frame in pipeline` iterates.
struct FrameIterator {
    std::shared_ptr<Pipeline> pipeline;
    std::optional<double> timeout;
    bool done = false;

    // Once next() has returned None, done keeps this iterator exhausted, even if the pipeline is
    // started again later.
    py::object next() {
        if (!done) {
            py::object frame = pipeline->next(timeout);
            if (!frame.is_none()) {
                return frame;
            }
            done = true;
        }
        throw py::stop_iteration();
    }
};

}  // namespace

Pipeline::Pipeline(qor::CameraType t, std::shared_ptr<qor::PlFw> p, std::filesystem::path s)
    : type(t), pl(std::move(p)), source(std::move(s)) {}

std::shared_ptr<Pipeline> Pipeline::camera(bool emulated) {
    // A camera created while the selection exists keeps the emulated camera
    // after the selection is gone.
    std::optional<qor::EmulatedCamera> selection;
    if (emulated) {
        selection.emplace();
    }
    auto pl = makePlFw(qor::CameraType::Usb, nullptr, "Pipeline.camera");
    // The selection ends right after construction, which the comment above says the camera
    // outlives.
    selection.reset();
    std::shared_ptr<Pipeline> p(new Pipeline(qor::CameraType::Usb, std::move(pl), {}));
    // Registered so that the pipeline is closed at interpreter exit if the caller never closes it.
    track(p);
    return p;
}

std::shared_ptr<Pipeline> Pipeline::recording(const std::filesystem::path& directory) {
    // config is passed by address and lives until makePlFw returns, which is as long as the
    // constructor needs it.
    const qor::PlayBack::ConfigParam config{directory};
    auto pl = makePlFw(qor::CameraType::Playback, &config, "Pipeline.recording");
    std::shared_ptr<Pipeline> p(new Pipeline(qor::CameraType::Playback, std::move(pl), directory));
    track(p);
    return p;
}

Pipeline::~Pipeline() {
    // An exception leaving a destructor would terminate the process, so a failing close() is
    // swallowed here.
    try {
        close();
    } catch (...) {
        // Closing reports its failure only to a caller of close().
    }
}

// Returns a copy of the shared pointer, so a close() on another thread during the caller's call
// cannot destroy the PlFw under it.
std::shared_ptr<qor::PlFw> Pipeline::plfw(const std::string& what) const {
    if (pl == nullptr) {
        raiseError(qor::InvalidState, what + " (the pipeline is closed)");
    }
    return pl;
}

// Example: a timeout in next() before start() yields "next: no frame within 5.0 s (capture is not
// on: start() it first)".
std::string Pipeline::hint(std::string what) const {
    if (!opened) {
        return what + " (the pipeline is not open: open() or start() it first)";
    }
    return started ? what : what + " (capture is not on: start() it first)";
}

std::vector<qor::ConnDevice> Pipeline::devices() {
    auto p = plfw("devices");
    std::vector<qor::ConnDevice> list;
    call("devices", [&] { return p->getCamDeviceList(list); });
    return list;
}

void Pipeline::open(unsigned short device) {
    auto p = plfw("open");
    // A second open() returns without touching the library, whatever device it names.
    if (opened) {
        return;
    }
    bool noRecording = false;
    const Outcome out = runUnlocked([&] {
        if (type == qor::CameraType::Usb) {
            // A camera is opened by its index in the device list, which the
            // listing makes; its failure is the open's failure too.
            std::vector<qor::ConnDevice> list;
            // The listing's own result is ignored; only the result of wakeupPl decides the
            // outcome.
            p->getCamDeviceList(list);
        }
        const qor::Result r = p->wakeupPl(device, false, nullptr);
        if (r == qor::Success && type == qor::CameraType::Playback) {
            std::filesystem::path target;
            // For a recording, wakeupPl can succeed while the directory is not a recording; an
            // unreadable or empty play target detects that case.
            noRecording = qor::get<qor::CMD_PLAY_TARGET>(*p, target) != qor::Success || target.empty();
        }
        return r;
    });
    if (out.result != qor::Success) {
        raiseError(out.result, "open", qor::kNoStage, out.lines);
    }
    // opened is set before the raise below, so the pipeline counts as open and a second open()
    // returns at once rather than waking it again.
    opened = true;
    if (noRecording) {
        raiseError(qor::NotAvailable, "open: " + source.string() + " is not a readable recording", qor::kNoStage,
                   out.lines);
    }
    printLines(out.lines);
}

void Pipeline::start() {
    auto p = plfw("start");
    if (!opened) {
        open(0);
    }
    // After the end of a recording, capture is still on in the library. It is stopped first, so
    // that the new start plays the recording from its start.
    if (started && ended) {
        call("start", [&] { return p->stopCapture(); });
        started = false;
    }
    // The formats are read into a fresh object rather than the current one, because frames already
    // handed out share the old one. If the call raises, formats and the flags stay as they were.
    auto next = std::make_shared<qor::ImageFormats>();
    call("start", [&] {
        qor::Result r = p->startCapture();
        if (r == qor::Success) {
            r = qor::get<qor::CMD_IMG_FORMAT>(*p, *next);
        }
        return r;
    });
    formats = std::move(next);
    started = true;
    ended = false;
}

void Pipeline::stop() {
    auto p = plfw("stop");
    // The flags are cleared only after the library call succeeds; a failed stop raises and leaves
    // them unchanged.
    call("stop", [&] { return p->stopCapture(); });
    started = false;
    ended = false;
}

void Pipeline::close() {
    if (pl == nullptr) {
        return;
    }
    // pl is cleared before the shutdown, so plfw() raises at once on other threads and a second
    // close() returns; `last` keeps the PlFw for the shutdown.
    std::shared_ptr<qor::PlFw> last = std::move(pl);
    opened = started = ended = false;
    const Outcome out = runUnlocked([&] {
        const qor::Result r = last->shutdownPl();
        // Resetting inside the unlocked section makes destroying the PlFw also happen with the
        // interpreter lock released.
        last.reset();  // destroys the PlFw unless another thread is still in a call
        return r;
    });
    if (out.result != qor::Success) {
        raiseError(out.result, "close", qor::kNoStage, out.lines);
    }
    printLines(out.lines);
}

py::object Pipeline::next(std::optional<double> timeout) {
    auto p = plfw("next");
    // Set when the recording ended, so repeated next() calls and new iterators return None without
    // waiting.
    if (ended) {
        return py::none();  // capture stopped at the end; start() plays again
    }
    // No limit (None, or more than a year): a deadline that never comes.
    constexpr double kNoLimit = 365.0 * 24 * 3600;
    // Example: timeout 2.5 sets a deadline 2.5 s from now; None or 1e9 gives time_point::max,
    // which is never reached. A negative timeout counts as 0, which means a single zero-length
    // wait followed by the Timeout error.
    const bool limited = timeout && *timeout < kNoLimit;
    const auto deadline = limited ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(std::max(*timeout, 0.0)))
                                  : Clock::time_point::max();
    for (;;) {
        // ceil rounds the remaining time up, so 0.3 ms left still waits 1 ms. The clamp limits
        // each wait to one 100 ms slice and never goes below zero.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kWaitSlice));
        qor::FrameLease lease;
        unsigned short stage = qor::kNoStage;
        const Outcome out = runUnlocked([&] { return p->next(lease, stage, slice); });
        if (out.result == qor::Success) {
            printLines(out.lines);
            // The Frame takes over the lease and shares the formats of the current run.
            return py::cast(Frame(std::move(lease), formats));
        }
        // A Timeout without a stage is the slice running out. Ctrl-C and then the deadline are
        // checked with the lock held before the next wait. A Timeout reported by a stage falls
        // through to raiseError instead.
        if (out.result == qor::Timeout && stage == qor::kNoStage) {
            printLines(out.lines);
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            if (Clock::now() >= deadline) {
                raiseError(qor::Timeout,
                           hint("next: no frame within " + std::string(py::str(py::float_(*timeout))) + " s"));
            }
            continue;
        }
        // EndOfData with stage 0 ends the frames. ended makes later next() calls return None at
        // once until start() runs.
        if (out.result == qor::EndOfData && stage == 0) {
            printLines(out.lines);
            ended = true;
            return py::none();
        }
        // EndOfData from a stage in recorders only marks that recorder as complete in `completed`.
        // Waiting continues, so a finished recording stops no frames.
        if (out.result == qor::EndOfData && recorders.count(stage) != 0) {
            printLines(out.lines);
            completed.insert(stage);  // a recording is complete; frames go on
            continue;
        }
        // Any other result, including a stage's error, raises with the stage id and the captured
        // log lines.
        raiseError(out.result, hint("next"), stage, out.lines);
    }
}

// Properties are served only by an open device; the library would answer
// InvalidState all the same.
py::object Pipeline::get(const py::handle& key) {
    auto p = plfw("get");
    // This check comes before any library access, so the caller gets the open()/start() hint
    // rather than a bare InvalidState.
    if (!opened) {
        raiseError(qor::InvalidState, hint("get " + std::string(py::str(key))));
    }
    return readProperty(*p, key);
}

void Pipeline::set(const py::handle& key, const py::handle& value) {
    auto p = plfw("set");
    if (!opened) {
        raiseError(qor::InvalidState, hint("set " + std::string(py::str(key))));
    }
    writeProperty(*p, key, value);
}

std::string Pipeline::describe() const {
    std::string what = type == qor::CameraType::Playback ? "recording " + source.string() : "camera";
    // closed is tested first, so a closed pipeline is never reported by its stale state; close()
    // clears the flags as well.
    const char* state = closed() ? "closed" : started ? "started" : opened ? "open" : "not open";
    return "<sorrel.Pipeline " + what + ", " + state + ">";
}

PipelineClass bindPipeline(py::module_& m) {
    py::class_<FrameIterator>(m, "FrameIterator", "The frames of a pipeline until the end of a recording.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &FrameIterator::next);

    PipelineClass cls(m, "Pipeline",
                      "A pipeline on the camera, the emulated camera or a recording.\n\n"
                      "Order of use: create it (Pipeline.camera / Pipeline.recording), add stages\n"
                      "(add_lens, add_smoothing, add_recorder), open(), read and set properties,\n"
                      "start(), take frames (for frame in pipeline: ... or next()), stop(), close().\n"
                      "start() opens device 0 when the pipeline is not open yet. One thread reads\n"
                      "the frames; close() may come from any thread.");
    // Factories return a shared_ptr that track() has registered, so Python shares ownership with
    // the atexit list's weak reference.
    cls.def_static("camera", &Pipeline::camera, py::arg("emulated") = false,
                   "A pipeline on the USB camera; emulated=True: on the library's emulated camera\n"
                   "(VGA 30 fps test frames, no camera needed).")
        .def_static("recording", &Pipeline::recording, py::arg("directory"),
                    "A pipeline playing the recording directory (Rec_YYYYMMDD_HHMMSS).")
        .def("devices", &Pipeline::devices, "The devices this pipeline can open (Device records).")
        .def("open", &Pipeline::open, py::arg("device") = 0, "Opens device `device` and starts the stages.")
        .def("start", &Pipeline::start,
             "Starts capture (a recording plays from its start; one that has ended plays again).")
        .def("stop", &Pipeline::stop, "Stops capture; frames still held stay valid (their contents stale).")
        .def("close", &Pipeline::close,
             "Shuts the pipeline down. Frames and arrays still held stay valid; every other call raises.")
        .def_property_readonly("closed", &Pipeline::closed)
        .def("next", &Pipeline::next, py::arg("timeout") = 5.0,
             "The next Frame, waiting at most `timeout` seconds (None: no limit); None at the end of\n"
             "a recording. Raises sorrel.Error for an error of a stage (e.g. Empty from stage 0: all\n"
             "frames of the pool are held) and for a timeout; Ctrl-C interrupts the wait.")
        .def(
            "frames",
            [](const std::shared_ptr<Pipeline>& self, std::optional<double> timeout) {
                // The iterator holds a shared_ptr, so the pipeline stays alive during iteration
                // even if the caller drops its own reference.
                return FrameIterator{self, timeout};
            },
            py::arg("timeout") = 5.0, "Iterates the frames as next(timeout) gives them, until the end of a recording.")
        .def(
            "__iter__", [](const std::shared_ptr<Pipeline>& self) { return FrameIterator{self, 5.0}; },
            "Iterates the frames until the end of a recording (at most 5 s wait for each).")
        .def("get", &Pipeline::get, py::arg("name"),
             "Reads a property by name ('mode', 'light_times', ... see sorrel.PROPERTIES) or id.")
        .def("set", &Pipeline::set, py::arg("name"), py::arg("value") = py::none(),
             "Writes a property. light_times, ae_interval, raw_sat_th and ir_dark_th also take\n"
             "their value as an int; play_pause, play_fast and play_slow take no value.")
        .def(
            "pause", [](Pipeline& p) { p.set(py::str("play_pause"), py::none()); },
            "Pauses a playing recording, or resumes a paused one.")
        .def(
            "faster", [](Pipeline& p) { p.set(py::str("play_fast"), py::none()); },
            "Plays one speed step faster (x2, x3, x4 of the recorded rate; at most 120 fps).")
        .def(
            "slower", [](Pipeline& p) { p.set(py::str("play_slow"), py::none()); },
            "Plays one speed step slower (1/2, 1/3, 1/4; at least 10 fps).")
        .def(
            "seek", [](Pipeline& p, std::uint32_t frame) { p.set(py::str("play_time"), py::int_(frame)); },
            py::arg("frame"), "Continues playing at frame `frame` (0-based); while paused, delivers that frame.")
        .def(
            "forward", [](Pipeline& p, std::uint32_t frames) { p.set(py::str("play_forward"), py::int_(frames)); },
            py::arg("frames"), "Jumps forward (at most to the last frame).")
        .def(
            "backward",
            [](Pipeline& p, std::uint32_t frames) { p.set(py::str("play_backward"), py::int_(frames)); },
            py::arg("frames"), "Jumps backward (at most to the first frame).")
        .def_property_readonly(
            "play_time", [](Pipeline& p) { return p.get(py::str("play_time")); },
            "Position of a playback (PlayTime: total and current frames).")
        .def_property_readonly(
            "play_status", [](Pipeline& p) { return p.get(py::str("play_status")); },
            "State and rate of a playback (PlayStatus).")
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__", [](Pipeline& p, const py::args&) { p.close(); }, "Closes the pipeline.")
        .def("__repr__", &Pipeline::describe);

    // The temporary pipeline is closed explicitly rather than left to the destructor, so a failure
    // to close raises here instead of being swallowed.
    m.def(
        "devices",
        [](bool emulated) {
            const auto p = Pipeline::camera(emulated);
            auto list = p->devices();
            p->close();
            return list;
        },
        py::arg("emulated") = false, "The connected cameras (Device records); emulated=True: the emulated camera.");
    // Registered at import through Python's atexit, so pipelines still open are shut down while
    // the interpreter can still run their calls.
    py::module_::import("atexit").attr("register")(py::cpp_function(&closeAtExit));
    return cls;
}

}  // namespace sorrel_py
