#pragma once

#include <pybind11/pybind11.h>

namespace kyrin::python {

/// kyrin.read_datalog, kyrin.analyze and their result objects.
void BindAnalysis(pybind11::module_& m);

}  // namespace kyrin::python
