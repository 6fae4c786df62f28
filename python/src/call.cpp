/*
 * Collects the library's log lines per thread and turns failed results into Python exceptions.
 * installLogSink sends each library log line to the innermost LogCapture alive on the reporting
 * thread, or to standard error when there is none. LogCapture objects form a per-thread stack
 * through their outer pointer: the constructor pushes and the destructor pops, so captures must
 * end in the reverse order of their creation. raiseError builds its exception from the type that
 * bindErrors creates, so bindErrors must run before anything raises.
 */
#include "call.h"

#include <sorrel/log.h>

#include <pybind11/stl.h>

#include <cstdio>
#include <string>

namespace sorrel_py {

namespace {

// The capture of this thread's current call into the library, if any.
thread_local LogCapture* current = nullptr;

// sorrel.Error, created at import; kept for the life of the process.
PyObject* errorType = nullptr;

}  // namespace

// Makes this capture the innermost one and remembers the previous one, which the destructor
// restores; scoped use keeps nested captures ending in reverse order.
LogCapture::LogCapture() : outer(current) { current = this; }

LogCapture::~LogCapture() { current = outer; }

void LogCapture::add(const char* line) {
    std::string text(line);
    // Strips every trailing line feed and carriage return, e.g. "open failed\r\n" becomes "open
    // failed"; printLines adds a single line feed back when the lines are printed.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    lines.push_back(std::move(text));
}

// Moves the lines out and leaves an empty vector behind, so a second take() returns nothing.
std::vector<std::string> LogCapture::take() { return std::exchange(lines, {}); }

void installLogSink() {
    // Runs on whichever thread reports, the interpreter lock held or not:
    // it touches nothing of Python.
    qor::setLogSink([](qor::LogLevel, const char* line) {
        // `current` is thread_local, so a line reported on a thread with no capture goes straight
        // to standard error, even while a call on another thread is capturing.
        if (current != nullptr) {
            current->add(line);
        } else {
            std::fputs(line, stderr);
        }
    });
}

void printLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void raiseError(qor::Result result, const std::string& what, unsigned short stage,
                const std::vector<std::string>& lines) {
    // For example, what "next", result Timeout, stage 2 and lines {"a", "b"} give "next: Timeout
    // (<code>) from stage 2: a; b".
    std::string message = what + ": " + qor::resultName(result) + " (" + std::to_string(result) + ")";
    if (stage != qor::kNoStage) {
        message += " from stage " + std::to_string(stage);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        message += (i == 0 ? ": " : "; ") + lines[i];
    }
    // The exception type is called with the message to build the instance. Its reference is only
    // borrowed here, because the global keeps its own for the life of the process.
    py::object error = py::reinterpret_borrow<py::object>(errorType)(message);
    error.attr("result") = py::cast(result);
    error.attr("stage") = stage == qor::kNoStage ? py::object(py::none()) : py::object(py::int_(stage));
    error.attr("log") = py::cast(lines);
    // Setting this instance as the pending Python error and throwing error_already_set makes
    // pybind11 hand this exact object, with its attributes, back to Python.
    PyErr_SetObject(errorType, error.ptr());
    throw py::error_already_set();
}

void bindErrors(py::module_& m) {
    py::enum_<qor::Result>(m, "Result", "Outcome of a library operation; every failure raises sorrel.Error with one.")
        .value("Success", qor::Success)
        .value("Canceled", qor::Canceled, "a blocking wait was cancelled: the pipeline was closed")
        .value("EndOfData", qor::EndOfData, "the data source is exhausted")
        .value("NullPointer", qor::NullPointer)
        .value("OutOfRange", qor::OutOfRange, "a value lies outside its allowed set or range")
        .value("InvalidArgument", qor::InvalidArgument, "an argument is malformed")
        .value("InvalidState", qor::InvalidState, "the pipeline or device is not in a state that allows the call")
        .value("NotAvailable", qor::NotAvailable, "the thing asked for does not exist or is not available now")
        .value("Timeout", qor::Timeout, "a wait ran out of time")
        .value("Empty", qor::Empty, "a queue or the frame pool is empty (too many frames held)")
        .value("Full", qor::Full, "a fixed capacity is exhausted (disk space for a recording)")
        .value("Unsupported", qor::Unsupported, "the property or operation is not supported")
        .value("Failed", qor::Failed, "any other failure");

    // The type derives from RuntimeError, so Python code that catches RuntimeError also catches
    // sorrel.Error. On failure, the Python error that is already set propagates out of the import.
    errorType = PyErr_NewExceptionWithDoc(
        "sorrel.Error",
        "A failure of the Sorrel library.\n\n"
        "Attributes: result (sorrel.Result), stage (the id of the pipeline stage that\n"
        "reported it, or None when the call itself failed), log (the library's log\n"
        "lines of the call, also part of the message).",
        PyExc_RuntimeError, nullptr);
    if (errorType == nullptr) {
        throw py::error_already_set();
    }
    m.attr("Error") = py::reinterpret_borrow<py::object>(errorType);
}

}  // namespace sorrel_py
