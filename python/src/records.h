// The library's value records and enumerations as Python classes: property
// values, frame information, device entries, smoothing parameters.
#pragma once

#include <pybind11/pybind11.h>

namespace sorrel_py {

namespace py = pybind11;

void bindRecords(py::module_& m);

}  // namespace sorrel_py
