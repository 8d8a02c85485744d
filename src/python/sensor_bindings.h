#pragma once

#include <pybind11/pybind11.h>

namespace kyrin::python {

/// kyrin.open, kyrin.Sensor and its readings and register rows.
void BindSensor(pybind11::module_& m);

}  // namespace kyrin::python
