#pragma once

#include <pybind11/pybind11.h>

namespace kyrin::python {

/// kyrin.CaptureSummary, kyrin.Capture and the capture calls of kyrin.Sensor (bound after it).
void BindCapture(pybind11::module_& m);

}  // namespace kyrin::python
