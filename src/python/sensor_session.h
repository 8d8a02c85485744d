#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "platform/clock.h"
#include "platform/deadline_delay.h"
#include "platform/locale.h"
#include "program/backends.h"
#include "program/context.h"
#include "program/simulated_card_timing.h"
#include "registers/register_lookup.h"
#include "registers/sensor_models.h"

namespace kyrin::python {

/// How kyrin.open was called.
struct OpenOptions {
    int16_t interface = InterfaceParallel;
    bool simulate = false;
    int32_t address = 0x378;
    int card = 0;
    int device = DefaultSensorModel.Number;
};

/// The core's failures (card and port) kept for the exception that follows them.
class OutcomeRecorder final : public OutcomeReporter {
  public:
    void Report(const Outcome& outcome) override;
    /// Throws AdapterFailure for the first failure reported since the last call, if any was.
    void ThrowIfFailed();
    bool Failed() const { return failure_.has_value(); }

  private:
    std::optional<Outcome> failure_;
};

/// One open sensor of the Python module: the system services, the simulated or real devices
/// and the context over them, with the adapter made ready. Every call takes `Lock()` first, so
/// Python threads that share a sensor take turns.
class SensorSession {
  public:
    /// Throws AdapterFailure when the adapter cannot be made ready, std::invalid_argument for a
    /// bad choice and for the faults KYRIN_SIM_FAULTS cannot switch on.
    explicit SensorSession(const OpenOptions& options);
    SensorSession(const SensorSession&) = delete;
    SensorSession& operator=(const SensorSession&) = delete;
    ~SensorSession();

    std::mutex& Lock() { return lock_; }

    /// The readable row `name` names; UnknownRegisterName or std::invalid_argument otherwise.
    int16_t ReadableRow(std::string_view name) const;
    int16_t WritableRow(std::string_view name) const;

    /// Throws AdapterFailure when the card was marked not ready by an earlier failure: it sends
    /// nothing from then on, and its reads would only repeat old words.
    void CheckReady();

    /// As kyrin-cli read: the gyroscope scales from SENS_AVG first for a gyroscope row.
    RegisterReading Read(int16_t row);
    /// As kyrin-cli write: the word, then (for a readable row) the read-back after 50 ms.
    std::optional<RegisterReading> Write(int16_t row, int32_t word);
    std::string Listing();
    void Flash();

    Context& ctx() { return *ctx_; }
    const RegisterTable& Table() const { return ctx_->device.Table; }
    OutcomeRecorder& Reports() { return reports_; }

  private:
    std::mutex lock_;
    SystemClock clock_;
    DeadlineDelay delay_{clock_};
    SleepingCardWait cardWait_{clock_};  // the simulated card's round trip, asleep as kyrin-cli spends it
    OutcomeRecorder reports_;
    CLocale locale_;
    std::optional<Backends> devices_;
    std::unique_ptr<Context> ctx_;
};

}  // namespace kyrin::python
