// Camera and playback properties by name: "mode", "light_times", ... (the
// property id's name without its CMD_ prefix, in lower case; the CMD_ name
// and the numeric id are accepted too). Each name keeps the value type the
// library binds to its id.
#pragma once

#include <sorrel/plfw.h>

#include <pybind11/pybind11.h>

namespace sorrel_py {

namespace py = pybind11;

// Reads property `key` (a name or an id); raises KeyError for an unknown
// one, TypeError for one that cannot be read, sorrel.Error when the library
// refuses.
py::object readProperty(qor::PlFw& pl, const py::handle& key);
// Writes property `key`. `value` has the property's type; a record whose
// set uses only `value` (light_times, ae_interval, the thresholds) also
// takes that value as an int, an enumeration its number, play_time a frame
// number; properties without a value (play_pause ...) take None.
void writeProperty(qor::PlFw& pl, const py::handle& key, const py::handle& value);

// sorrel.PROPERTIES: {name: (id, readable, writable)}.
void bindProperties(py::module_& m);

}  // namespace sorrel_py
