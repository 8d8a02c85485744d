#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/cli_options.h"
#include "cli/stderr_messages.h"
#include "cli/trace_devices.h"
#include "platform/clock.h"
#include "platform/deadline_delay.h"
#include "platform/locale.h"
#include "program/backends.h"
#include "program/context.h"
#include "program/simulated_card_timing.h"

namespace kyrin::cli {

/// The wiring of one kyrin-cli run: the settings (CommPort.cfg, then the options), the system
/// services, the simulated or real devices (traced when asked) and the context over them.
class CliSession {
  public:
    CliSession(const CliOptions& options, std::ostream& err,
               const std::function<void(Simulation&)>& prepareSimulation);
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;
    ~CliSession();

    Context& ctx() { return *ctx_; }
    StderrMessages& messages() { return messages_; }
    /// Why the simulated devices run without the faults KYRIN_SIM_FAULTS asks for, if they do.
    const std::optional<std::string>& SimulationMotionProblem() const {
        return devices_->SimulationMotionProblem();
    }
    const std::optional<std::string>& SimulationFaultProblem() const {
        return devices_->SimulationFaultProblem();
    }

    /// Makes the chosen adapter ready, as the main window does at start-up; false after saying
    /// why on `err`.
    bool Connect();

  private:
    std::ostream& err_;
    SystemClock clock_;
    DeadlineDelay delay_{clock_};
    SleepingCardWait cardWait_{clock_};  // the simulated card's round trip
    StderrMessages messages_;
    CLocale locale_;
    std::optional<Backends> devices_;
    std::optional<TracingPortIo> tracedPort_;
    std::optional<TracingEzUsbDriver> tracedUsb_;
    std::unique_ptr<Context> ctx_;
};

}  // namespace kyrin::cli
