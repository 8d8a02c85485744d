// The Python module kyrin: the sensor, its registers, every-sample capture, datalog files and
// their noise analysis, over the same core as the windows and kyrin-cli.
#include <pybind11/pybind11.h>

#include "kyrin_version.h"
#include "python/analysis_bindings.h"
#include "python/capture_bindings.h"
#include "python/capture_run.h"
#include "python/errors.h"
#include "python/sensor_bindings.h"

namespace py = pybind11;

PYBIND11_MODULE(kyrin, m) {
    using namespace kyrin::python;
    m.doc() =
        "The Kyrin27125 / Kyrin27120 sensor from Python: registers, every-sample capture into numpy, "
        "datalog files and their noise analysis.\n\n"
        "    with kyrin.open(simulate=True) as sensor:\n"
        "        print(sensor.read(\"XGYRO_OUT\").scaled)";
    m.attr("__version__") = kyrin::ProgramVersion;

    static py::exception<KyrinError> kyrinError(m, "KyrinError");
    kyrinError.attr("__doc__") = "Base of the errors the sensor and its files raise here.";
    static py::exception<AdapterFailure> adapterError(m, "AdapterError", kyrinError.ptr());
    adapterError.attr("__doc__") =
        "The adapter could not be made ready, the link failed during a call, or the sensor sent no new "
        "sample; the text is the system's message, `reason` the system's own reason (empty when there is "
        "none). Raised by a capture, `data` and `summary` hold what that call took before the failure "
        "(None otherwise).";
    static py::exception<UnknownRegisterName> unknownRegister(
        m, "UnknownRegister", py::make_tuple(kyrinError, py::handle(PyExc_LookupError)));
    unknownRegister.attr("__doc__") = "A register name that no register has.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const CaptureFailure& e) {
            py::object error = py::reinterpret_borrow<py::object>(adapterError)(e.what());
            error.attr("reason") = e.Reason();
            error.attr("data") = e.data;
            error.attr("summary") = e.summary;
            PyErr_SetObject(adapterError.ptr(), error.ptr());
        } catch (const AdapterFailure& e) {
            py::object error = py::reinterpret_borrow<py::object>(adapterError)(e.what());
            error.attr("reason") = e.Reason();
            error.attr("data") = py::none();
            error.attr("summary") = py::none();
            PyErr_SetObject(adapterError.ptr(), error.ptr());
        } catch (const UnknownRegisterName& e) {
            PyErr_SetString(unknownRegister.ptr(), e.what());
        }
    });

    BindSensor(m);
    BindCapture(m);
    BindAnalysis(m);
}
