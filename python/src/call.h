// Calls into the library from Python: without the interpreter lock, with
// the library's log lines of the call collected, and failures raised as
// sorrel.Error carrying the result code, the stage and those lines.
#pragma once

#include <sorrel/types.h>

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

namespace sorrel_py {

namespace py = pybind11;

// While one exists, the library's log lines reported on this thread are
// kept here instead of going to standard error. Nests: the innermost one
// collects.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Keeps one line (its line feed removed).
    void add(const char* line);
    // The lines so far; the capture is empty afterwards.
    std::vector<std::string> take();

private:
    std::vector<std::string> lines;
    LogCapture* outer;
};

// Routes the library's log through LogCapture (standard error otherwise).
// Called once, when the module is imported.
void installLogSink();

// Writes lines to standard error as the library would have.
void printLines(const std::vector<std::string>& lines);

// What a library call gave: its result and the lines it logged.
struct Outcome {
    qor::Result result = qor::Failed;
    std::vector<std::string> lines;
};

// Runs `f` (returning a qor::Result) with the interpreter lock released, so
// that other Python threads run meanwhile and a log sink never waits for it.
template <class F>
Outcome runUnlocked(F&& f) {
    Outcome out;
    py::gil_scoped_release unlocked;
    LogCapture capture;
    out.result = std::forward<F>(f)();
    out.lines = capture.take();
    return out;
}

// Raises sorrel.Error: "<what>: <ResultName> (<code>)[ from stage N][: lines]".
// `stage` kNoStage: the failure is the call's own, not a stage's event.
[[noreturn]] void raiseError(qor::Result result, const std::string& what, unsigned short stage = qor::kNoStage,
                             const std::vector<std::string>& lines = {});

// runUnlocked, then raises when the result is not Success (the log lines go
// into the exception), or prints the lines of a successful call.
template <class F>
void call(const std::string& what, F&& f) {
    Outcome out = runUnlocked(std::forward<F>(f));
    if (out.result != qor::Success) {
        raiseError(out.result, what, qor::kNoStage, out.lines);
    }
    printLines(out.lines);
}

// Defines sorrel.Error and sorrel.Result in `m`.
void bindErrors(py::module_& m);

}  // namespace sorrel_py
