#pragma once

#include "platform/clock.h"
#include "platform/delay_service.h"

namespace kyrin {

/// Waits the same step-rounded durations as CalibratedDelay (see DelaySteps) by spinning on
/// the monotonic clock until the deadline: no calibration, so it is ready at once (the
/// command-line program and simulator-backed runs use it).
class DeadlineDelay final : public DelayService {
  public:
    explicit DeadlineDelay(Clock& clock) : clock_(clock) {}

    /// Returns once the monotonic clock has advanced by DelaySteps(ms) × 10 microseconds;
    /// 0 returns at once without reading the clock.
    void DelayMs(float ms) override;

  private:
    Clock& clock_;
};

}  // namespace kyrin
