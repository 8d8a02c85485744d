#pragma once

#include <functional>

#include "platform/clock.h"
#include "platform/delay_service.h"

namespace kyrin {

/// Waits the same step-rounded durations as CalibratedDelay (see DelaySteps) against the
/// monotonic clock: no calibration, so it is ready at once (the command-line program and
/// simulator-backed runs use it). It sleeps until about a millisecond before the deadline and
/// spins only for the rest, so a long pause costs no processor time yet ends on time.
class DeadlineDelay final : public DelayService {
  public:
    /// Sleeps the calling thread for about `seconds`, on the clock the delay reads.
    using Sleep = std::function<void(double seconds)>;

    explicit DeadlineDelay(Clock& clock, Sleep sleep = SleepOnSteadyClock);

    /// Returns once the monotonic clock has advanced by DelaySteps(ms) × 10 microseconds;
    /// 0 returns at once without reading the clock.
    void DelayMs(float ms) override;

    /// The spin that follows the sleep: long enough to cover a late wake-up.
    static constexpr double SpinSeconds = 1e-3;

    static void SleepOnSteadyClock(double seconds);

  private:
    Clock& clock_;
    Sleep sleep_;
};

}  // namespace kyrin
