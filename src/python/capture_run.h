#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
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
/// on a thread of their own, resting between samples as kyrin-cli does, while the calling thread
/// waits without the GIL; it takes the GIL every 50 ms to look for a Ctrl-C, which ends the
/// capture with what was taken. The polls never wait for the GIL, whatever other Python threads do.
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
    /// On the capture thread: a stop asked for by the caller's thread, or the time is up.
    bool StopAsked() const;
    /// On the caller's thread, without the GIL: whether a signal handler asks for the end.
    bool SignalArrived();
    /// On the capture thread: samples into `records` until `most` are taken or the capture ends.
    int64_t Capture(int64_t most, std::vector<char>& records);
    int64_t RoomFor(int64_t most) const;

    std::shared_ptr<SensorSession> session_;
    std::vector<int16_t> rows_;
    bool everySample_;
    CaptureLimits limits_;
    pybind11::dtype dtype_;
    size_t recordSize_ = 0;
    std::optional<SensorCapture> capture_;
    int64_t taken_ = 0;
    std::optional<double> first_;  // monotonic time of the first sample
    double start_ = 0.0;
    bool finished_ = false;
    std::atomic<bool> stopAsked_ = false;  // set when a signal handler ended the capture
    bool interrupted_ = false;
    std::optional<pybind11::error_already_set> raised_;  // by a signal handler
};

}  // namespace kyrin::python
