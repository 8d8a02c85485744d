#pragma once

#include <cstdint>

#include "platform/calibrated_delay.h"
#include "platform/delay_service.h"
#include "support/virtual_clock.h"

namespace kyrin {

/// Waits in virtual time: each DelayMs advances the virtual clock by its whole 10-microsecond
/// steps at once, and counts the time waited.
class VirtualDelay final : public DelayService {
  public:
    explicit VirtualDelay(VirtualClock& clock) : clock_(clock) {}

    void DelayMs(float ms) override {
        const int32_t steps = DelaySteps(ms);
        if (steps == 0) return;
        clock_.Advance(steps * 10e-6);
        totalMs_ += steps / 100.0;
        ++calls_;
    }

    /// A pause waits as DelayMs does and is counted apart: the caller let the thread rest.
    void PauseMs(float ms) override {
        const int32_t steps = DelaySteps(ms);
        DelayMs(ms);
        if (steps != 0) pausedMs_ += steps / 100.0;
    }

    double TotalMs() const { return totalMs_; }
    /// The part of TotalMs waited in pauses.
    double PausedMs() const { return pausedMs_; }
    int64_t Calls() const { return calls_; }

  private:
    VirtualClock& clock_;
    double totalMs_ = 0.0;
    double pausedMs_ = 0.0;
    int64_t calls_ = 0;
};

}  // namespace kyrin
