#pragma once

#include <cstdint>
#include <functional>

#include "platform/busy_pointer.h"
#include "platform/clock.h"
#include "platform/deadline_delay.h"
#include "platform/delay_service.h"

namespace kyrin {

/// The number of 10-microsecond steps a wait of `ms` milliseconds lasts: 0 for exactly 0;
/// otherwise at least one (values below 0.01, negatives and NaN count as 0.01), `ms` × 100
/// rounded with halves to the even neighbour (0.015 and 0.025 both give 2), at most INT32_MAX.
int32_t DelaySteps(float ms);

/// Counts `steps` times from 1 to `loopsPer10us` in an empty loop that the optimiser can
/// neither remove nor shorten. This is the busy wait itself.
void CountSteps(int32_t steps, int32_t loopsPer10us);

/// The busy-wait delay: every wait is a number of 10-microsecond steps, each counted out in a
/// loop whose speed is measured once against the monotonic clock (a wrap of the time of day
/// at midnight cannot upset it). Window events do not run while it waits.
class CalibratedDelay final : public DelayService {
  public:
    /// Stands in for CountSteps (tests count steps instead of spinning).
    using StepCounter = std::function<void(int32_t steps, int32_t loopsPer10us)>;

    /// `hasCommandLineArgument`: the program was started with a non-empty argument text,
    /// which lowers the starting count to 200.
    CalibratedDelay(Clock& clock, BusyPointer& busy, bool hasCommandLineArgument);
    /// `sleep` stands in for the thread's sleep of PauseMs.
    CalibratedDelay(Clock& clock, BusyPointer& busy, bool hasCommandLineArgument, StepCounter counter,
                    DeadlineDelay::Sleep sleep = DeadlineDelay::SleepOnSteadyClock);

    /// Waits DelaySteps(ms) steps; 0 returns at once without calibrating. The first non-zero
    /// wait before calibration calibrates first.
    void DelayMs(float ms) override;
    /// The same number of steps measured on the monotonic clock: it sleeps until about a
    /// millisecond before the end and reads the clock for the rest, needing no calibration.
    void PauseMs(float ms) override;

    /// Measures the loop count for 10 microseconds: one to three 0.5-s trials from the starting
    /// count (raised ×40 and ×6 while a trial is implausibly short), a proportional correction,
    /// then a 3-s check and a second correction. Shows the hourglass meanwhile. The count is
    /// kept within 1 .. INT32_MAX.
    void CalibrateDelay();

    int32_t LoopsPer10us() const { return loopsPer10us_; }
    bool DelayCalibrated() const { return delayCalibrated_; }

  private:
    double TimedWait(float ms);  // seconds a wait of `ms` took on the monotonic clock

    Clock& clock_;
    BusyPointer& busy_;
    bool hasCommandLineArgument_;
    StepCounter counter_;
    DeadlineDelay pause_;
    int32_t loopsPer10us_ = 1000;
    bool delayCalibrated_ = false;
};

}  // namespace kyrin
