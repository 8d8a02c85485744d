/*
 * Reads samples into packed byte records and hands them to Python as numpy arrays, without holding
 * the GIL while it reads. The constructor fixes the record layout, sets up the SensorCapture under
 * the session's lock and starts the clock. Each Take then has RunAside run Capture on a new thread
 * while the calling thread looks for signals. The calling thread stops the other through the
 * atomic stopAsked_, and reads what that thread wrote only after joining it.
 */
#include "python/capture_run.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/number_format.h"
#include "platform/deadline_delay.h"
#include "registers/register_table.h"

namespace py = pybind11;

namespace kyrin::python {

namespace {

constexpr auto SignalCheck = std::chrono::milliseconds(50);  // how late a Ctrl-C may be noticed
constexpr int64_t MostReserved = int64_t{1} << 20;           // records, 21 min at 819.2 samples/s

// Runs `work` on a thread of its own, with the signals left to the calling thread, and waits for
// it there, calling `check` every SignalCheck meanwhile. What `work` throws is thrown here.
void RunAside(const std::function<void()>& work, const std::function<void()>& check) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr thrown;
    std::thread worker([&] {
        // Signals sent to the process then go to another thread and do not interrupt the reads on
        // this one.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        try {
            work();
        } catch (...) {
            // An exception that left the thread's function would terminate the process, so it is
            // carried over to the caller.
            thrown = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_one();
    });
    std::unique_lock lock(mutex);
    // Wakes at once when the work ends, otherwise after 50 ms. The lock is dropped around check,
    // which may wait for the GIL, so that the worker can still set done.
    while (!ended.wait_for(lock, SignalCheck, [&] { return done; })) {
        lock.unlock();
        check();
        lock.lock();
    }
    lock.unlock();
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace

CaptureRun::CaptureRun(std::shared_ptr<SensorSession> session, std::vector<int16_t> rows, bool everySample,
                       CaptureLimits limits)
    : session_(std::move(session)), rows_(std::move(rows)), everySample_(everySample), limits_(limits) {
    py::list fields;
    fields.append(py::make_tuple("time", "<f8"));
    for (int16_t row : rows_) fields.append(py::make_tuple(std::string(IndexConstantName(row)), "<f8"));
    fields.append(py::make_tuple("new_data", "?", py::make_tuple(rows_.size())));
    dtype_ = py::dtype::from_args(fields);
    // Has to equal the size of the dtype above, which numpy packs without padding: two channels
    // give 8 * 3 + 2 = 26 bytes.
    recordSize_ = sizeof(double) * (1 + rows_.size()) + rows_.size();

    {
        // The GIL goes before the session's lock is awaited. A thread inside Take holds that lock
        // and needs the GIL for its signal check, so waiting with the GIL held would deadlock
        // both.
        py::gil_scoped_release release;
        const std::lock_guard lock(session_->Lock());
        session_->CheckReady();
        capture_.emplace(
            session_->ctx(), rows_, everySample, [this] { return session_->Reports().Failed(); },
            [this] { return StopAsked(); }, DeadlineDelay::SleepOnSteadyClock);
        // Taken last, so waiting for the lock and setting up do not use up the time limit.
        start_ = session_->ctx().services.clock.MonotonicSeconds();
    }
    session_->Reports().ThrowIfFailed();
}

CaptureRun::~CaptureRun() = default;

bool CaptureRun::StopAsked() const {
    if (stopAsked_) return true;
    return limits_.seconds && session_->ctx().services.clock.MonotonicSeconds() - start_ >= *limits_.seconds;
}

bool CaptureRun::SignalArrived() {
    const py::gil_scoped_acquire gil;
    // Runs pending Python handlers, but only on the main thread; elsewhere it returns 0 and a
    // Ctrl-C goes unnoticed here.
    if (PyErr_CheckSignals() == 0) return false;
    if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
        PyErr_Clear();
        interrupted_ = true;
    } else {
        raised_.emplace();  // takes the error from the interpreter, for Take to raise again
    }
    return true;
}

int64_t CaptureRun::Capture(int64_t most, std::vector<char>& records) {
    int64_t count = 0;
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
        // Kept across calls, so the times of later chunks go on from the first chunk instead of
        // starting at 0 again.
        if (!first_) first_ = sample->Time;
        const size_t at = records.size();
        records.resize(at + recordSize_);
        char* p = records.data() + at;
        const double time = sample->Time - *first_;
        std::memcpy(p, &time, sizeof time);
        p += sizeof time;
        // Values first, then flags, as the dtype lists them. With two channels the time is at byte
        // 0, the values at 8 and 16, the flags at 24 and 25. The readings have to come one per
        // row, in the order of rows_.
        for (const RegisterReading& r : sample->Readings) {
            const double value = r.Scaled;
            std::memcpy(p, &value, sizeof value);
            p += sizeof value;
        }
        for (const RegisterReading& r : sample->Readings) *p++ = r.NewData ? 1 : 0;
        ++taken_;
        ++count;
    }
    // When the last chunk is filled exactly, the loop ends on count before its own test; without
    // this line Finished would need another Take to turn true.
    if (limits_.samples && taken_ >= *limits_.samples) finished_ = true;
    return count;
}

// Room for every sample the call can take (up to MostReserved), so that the records are not moved
// under the capture thread: copying megabytes costs samples. Room not written to is address space only.
int64_t CaptureRun::RoomFor(int64_t most) const {
    int64_t room = std::min(most, MostReserved);
    if (limits_.samples) room = std::min(room, *limits_.samples - taken_);
    if (limits_.seconds && everySample_) {
        // Two seconds at 819.2 samples/s give 1638 records, plus 64 spare. The cap is applied as a
        // double because converting one too large for int64_t is undefined.
        const double made =
            std::min(*limits_.seconds / capture_->PeriodSeconds(), static_cast<double>(MostReserved));
        room = std::min(room, static_cast<int64_t>(made) + 64);
    }
    return std::max<int64_t>(room, 0);
}

py::array CaptureRun::Take(int64_t most) {
    auto records = std::make_unique<std::vector<char>>();
    int64_t count = 0;
    {
        py::gil_scoped_release release;
        const std::lock_guard lock(session_->Lock());
        records->reserve(static_cast<size_t>(RoomFor(most)) * recordSize_);
        RunAside([&] { count = Capture(most, *records); },
                 [this] {
                     // Once a stop is asked for, no further handlers are run from here, so the
                     // first error stays in raised_.
                     if (!stopAsked_ && SignalArrived()) stopAsked_ = true;
                 });
    }
    if (raised_) {
        raised_->restore();
        raised_.reset();
        throw py::error_already_set();
    }
    std::vector<char>* owned = records.release();
    // The capsule becomes the array's base and frees the records with the last array or view that
    // uses them; nothing is copied.
    const py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<char>*>(p); });
    py::array taken(dtype_, {count}, {static_cast<py::ssize_t>(recordSize_)}, owned->data(), owner);
    std::optional<AdapterFailure> failure;
    if (capture_->End() == CaptureEnd::LinkFailed) {
        // The reported failure is caught to keep its text and reason; the general text serves when
        // none was reported.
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
    // Filled by position, so the order has to follow the fields of CaptureReport.
    return {s.Kept,      s.Missed, s.Duplicates, s.MeanRate, s.RateSpread, capture_->PeriodSeconds(),
            interrupted_};
}

}  // namespace kyrin::python
