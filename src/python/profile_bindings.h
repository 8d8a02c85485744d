#pragma once

#include <pybind11/pybind11.h>

namespace kyrin::python {

/// The configuration profiles: Sensor.save_profile, load_profile and diff_profile (bound after
/// kyrin.Sensor), kyrin.diff_profiles and their results.
void BindProfiles(pybind11::module_& m);

}  // namespace kyrin::python
