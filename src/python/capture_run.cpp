#include "python/capture_run.h"

#include <cstring>
#include <string>

#include "base/number_format.h"
#include "registers/register_table.h"

namespace py = pybind11;

namespace kyrin::python {

namespace {

constexpr double SignalCheckSeconds = 0.05;  // how late a Ctrl-C may be noticed

}  // namespace

CaptureRun::CaptureRun(std::shared_ptr<SensorSession> session, std::vector<int16_t> rows, bool everySample,
                       CaptureLimits limits)
    : session_(std::move(session)), rows_(std::move(rows)), limits_(limits) {
    py::list fields;
    fields.append(py::make_tuple("time", "<f8"));
    for (int16_t row : rows_) fields.append(py::make_tuple(std::string(IndexConstantName(row)), "<f8"));
    fields.append(py::make_tuple("new_data", "?", py::make_tuple(rows_.size())));
    dtype_ = py::dtype::from_args(fields);
    recordSize_ = sizeof(double) * (1 + rows_.size()) + rows_.size();

    {
        py::gil_scoped_release release;
        const std::lock_guard lock(session_->Lock());
        session_->CheckReady();
        // Polls back to back, without kyrin-cli's rests between samples: woken from them here,
        // the capture missed several times more of the sensor's samples.
        capture_.emplace(
            session_->ctx(), rows_, everySample, [this] { return session_->Reports().Failed(); },
            [this] { return StopAsked(); });
        start_ = session_->ctx().services.clock.MonotonicSeconds();
        nextSignalCheck_ = start_ + SignalCheckSeconds;
    }
    session_->Reports().ThrowIfFailed();
}

CaptureRun::~CaptureRun() = default;

bool CaptureRun::StopAsked() {
    if (interrupted_ || raised_) return true;
    const double now = session_->ctx().services.clock.MonotonicSeconds();
    if (limits_.seconds && now - start_ >= *limits_.seconds) return true;
    if (now < nextSignalCheck_) return false;
    nextSignalCheck_ = now + SignalCheckSeconds;
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return false;
    if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
        PyErr_Clear();
        interrupted_ = true;
    } else {
        raised_.emplace();  // takes the error from the interpreter, for Take to raise again
    }
    return true;
}

py::array CaptureRun::Take(int64_t most) {
    auto records = std::make_unique<std::vector<char>>();
    int64_t count = 0;
    {
        py::gil_scoped_release release;
        const std::lock_guard lock(session_->Lock());
        int64_t room = most;
        if (limits_.samples) room = std::min(room, *limits_.samples - taken_);
        if (room > 0) records->reserve(static_cast<size_t>(std::min<int64_t>(room, 1 << 16)) * recordSize_);
        while (!finished_ && count < most) {
            if (limits_.samples && taken_ >= *limits_.samples) {
                finished_ = true;
                break;
            }
            const std::optional<CapturedSample> sample = capture_->Next();
            if (!sample) {
                finished_ = true;
                break;
            }
            if (!first_) first_ = sample->Time;
            const size_t at = records->size();
            records->resize(at + recordSize_);
            char* p = records->data() + at;
            const double time = sample->Time - *first_;
            std::memcpy(p, &time, sizeof time);
            p += sizeof time;
            for (const RegisterReading& r : sample->Readings) {
                const double value = r.Scaled;
                std::memcpy(p, &value, sizeof value);
                p += sizeof value;
            }
            for (const RegisterReading& r : sample->Readings) *p++ = r.NewData ? 1 : 0;
            ++taken_;
            ++count;
        }
        if (limits_.samples && taken_ >= *limits_.samples) finished_ = true;
    }
    if (raised_) {
        raised_->restore();
        raised_.reset();
        throw py::error_already_set();
    }
    std::vector<char>* owned = records.release();
    const py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<char>*>(p); });
    py::array taken(dtype_, {count}, {static_cast<py::ssize_t>(recordSize_)}, owned->data(), owner);
    std::optional<AdapterFailure> failure;
    if (capture_->End() == CaptureEnd::LinkFailed) {
        try {
            session_->Reports().ThrowIfFailed();
            failure.emplace("the link failed during the capture");
        } catch (const AdapterFailure& e) {
            failure.emplace(e);
        }
    }
    if (capture_->End() == CaptureEnd::Quiet)
        failure.emplace("no new sample from the sensor in " +
                        FormatNumber(capture_->QuietSeconds(), "0.0", '.') + " s");
    // What was taken stays with the error: a long capture is not lost to a late failure.
    if (failure) throw CaptureFailure(*failure, taken, py::cast(Report()));
    return taken;
}

CaptureReport CaptureRun::Report() const {
    const CaptureSummary s = capture_->Summary();
    return {s.Kept,      s.Missed, s.Duplicates, s.MeanRate, s.RateSpread, capture_->PeriodSeconds(),
            interrupted_};
}

}  // namespace kyrin::python
