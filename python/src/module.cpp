// The Python module `sorrel`.
#include "call.h"
#include "frame.h"
#include "pipeline.h"
#include "properties.h"
#include "records.h"
#include "stages.h"

#include <sorrel/version.h>

#include <pybind11/pybind11.h>

// Runs once per import and fills the module in dependency order.
PYBIND11_MODULE(sorrel, m) {
    m.doc() =
        "Sorrel: the SDK of the USB time-of-flight depth camera.\n\n"
        "    import sorrel\n"
        "    with sorrel.Pipeline.recording('Rec_20240101_120000') as pl:\n"
        "        lens = pl.add_lens()            # point clouds\n"
        "        pl.start()\n"
        "        for frame in pl:                # until the end of the recording\n"
        "            depth = frame.depth         # uint16 (height, width), mm, no copy\n\n"
        "Failures raise sorrel.Error (result, stage, log).";
    m.attr("__version__") = SORREL_VERSION_STRING;
    // The log sink is installed before any binding can call into the library, and bindErrors
    // creates sorrel.Error before any call can raise it.
    sorrel_py::installLogSink();
    sorrel_py::bindErrors(m);
    sorrel_py::bindRecords(m);
    sorrel_py::bindProperties(m);
    sorrel_py::bindFrame(m);
    // The Pipeline class object is returned so that bindStages can attach its methods to the same
    // class.
    auto pipeline = sorrel_py::bindPipeline(m);
    sorrel_py::bindStages(m, pipeline);
}
