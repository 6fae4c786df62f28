// The library's stages from Python: the lens stage, the smoothing stage of
// the Smoothing library and the record stage, added to a Pipeline before it
// is opened and commanded through it afterwards.
#pragma once

#include "pipeline.h"

#include <pybind11/pybind11.h>

namespace sorrel_py {

namespace py = pybind11;

// Defines the stage classes in `m` and Pipeline.add_lens, add_smoothing and
// add_recorder on `pipeline`.
void bindStages(py::module_& m, PipelineClass& pipeline);

}  // namespace sorrel_py
