#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "program/sensor_capture.h"
#include "python/errors.h"
#include "python/sensor_session.h"

namespace kyrin::python {

/// What ends a capture besides Ctrl-C: a number of samples, a time, or both (whichever comes
/// first); neither runs until stopped.
struct CaptureLimits {
    std::optional<int64_t> samples;
    std::optional<double> seconds;
};

/// What a capture did so far: kyrin.CaptureSummary.
struct CaptureReport {
    int64_t kept = 0;
    int64_t missed = 0;
    int64_t repeated = 0;
    double meanRate = 0.0;
    double rateSpread = 0.0;
    double period = 0.0;
    bool interrupted = false;
};

/// A capture that ended in a failure of the link or a quiet sensor: kyrin.AdapterError with
/// what the call took before it (`data`, `summary`).
class CaptureFailure : public AdapterFailure {
  public:
    CaptureFailure(const AdapterFailure& cause, pybind11::object taken, pybind11::object report)
        : AdapterFailure(cause), data(std::move(taken)), summary(std::move(report)) {}
    pybind11::object data;
    pybind11::object summary;
};

/// One capture on a sensor, taken in chunks into numpy structured arrays: a field "time"
/// (seconds since the first sample), one field per channel in physical units (named after its
/// register, "XGYRO_OUT") and "new_data", the channels' new-data flags. The samples are taken
/// without the GIL; a Ctrl-C (checked every 50 ms) ends the capture with what was taken.
class CaptureRun {
  public:
    /// Call with the GIL held.
    CaptureRun(std::shared_ptr<SensorSession> session, std::vector<int16_t> rows, bool everySample,
               CaptureLimits limits);
    ~CaptureRun();

    /// Up to `most` further samples (fewer once the capture ends). Throws CaptureFailure, with
    /// the samples of this call, when the link fails or the sensor goes quiet; raises what a
    /// signal handler raised other than KeyboardInterrupt. Call with the GIL held.
    pybind11::array Take(int64_t most);
    bool Finished() const { return finished_; }
    CaptureReport Report() const;

  private:
    bool StopAsked();

    std::shared_ptr<SensorSession> session_;
    std::vector<int16_t> rows_;
    CaptureLimits limits_;
    pybind11::dtype dtype_;
    size_t recordSize_ = 0;
    std::optional<SensorCapture> capture_;
    int64_t taken_ = 0;
    std::optional<double> first_;  // monotonic time of the first sample
    double start_ = 0.0;
    double nextSignalCheck_ = 0.0;
    bool finished_ = false;
    bool interrupted_ = false;
    std::optional<pybind11::error_already_set> raised_;  // by a signal handler
};

}  // namespace kyrin::python
