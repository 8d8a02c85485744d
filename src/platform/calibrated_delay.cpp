#include "platform/calibrated_delay.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/number_format.h"

namespace kyrin {
namespace {

constexpr double MaxCount = std::numeric_limits<int32_t>::max();

// Rounds half to even and holds the result inside 1 .. INT32_MAX: a count of 0 would make
// every wait vanish, one beyond 32 bits cannot be stored.
int32_t ToCount(double count) {
    const double rounded = RoundHalfEven(count);
    if (!(rounded >= 1.0)) return 1;
    if (rounded >= MaxCount) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

}  // namespace

int32_t DelaySteps(float ms) {
    if (ms == 0.0f) return 0;
    if (!(ms >= 0.01f)) ms = 0.01f;
    // The product stays in single precision, as the argument is: 0.025f × 100 is then exactly
    // 2.5 and goes to 2, where the double product (2.50000004) would give 3.
    const float hundredths = ms * 100.0f;
    const double steps = RoundHalfEven(hundredths);
    if (steps >= MaxCount) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(steps);
}

void CountSteps(int32_t steps, int32_t loopsPer10us) {
    for (int32_t s = 0; s < steps; ++s) {
#if defined(__GNUC__) || defined(__clang__)
        for (int32_t i = 0; i < loopsPer10us; ++i) {
            // The counter passes through an opaque statement, so the loop cannot be folded.
            asm volatile("" : "+r"(i));
        }
#else
        for (volatile int32_t i = 0; i < loopsPer10us; i = i + 1) {
        }
#endif
    }
}

CalibratedDelay::CalibratedDelay(Clock& clock, BusyPointer& busy, bool hasCommandLineArgument)
    : CalibratedDelay(clock, busy, hasCommandLineArgument, CountSteps) {}

CalibratedDelay::CalibratedDelay(Clock& clock, BusyPointer& busy, bool hasCommandLineArgument,
                                 StepCounter counter, DeadlineDelay::Sleep sleep)
    : clock_(clock),
      busy_(busy),
      hasCommandLineArgument_(hasCommandLineArgument),
      counter_(std::move(counter)),
      pause_(clock, std::move(sleep)) {}

void CalibratedDelay::DelayMs(float ms) {
    const int32_t steps = DelaySteps(ms);
    if (steps == 0) return;
    if (!delayCalibrated_) CalibrateDelay();
    counter_(steps, loopsPer10us_);
}

void CalibratedDelay::PauseMs(float ms) {
    pause_.DelayMs(ms);
}

double CalibratedDelay::TimedWait(float ms) {
    const double start = clock_.MonotonicSeconds();
    DelayMs(ms);
    return clock_.MonotonicSeconds() - start;
}

void CalibratedDelay::CalibrateDelay() {
    // Marked first, so that the trial waits below do not start a second calibration.
    delayCalibrated_ = true;
    loopsPer10us_ = 1000;
    busy_.SetBusy(true);
    if (hasCommandLineArgument_) loopsPer10us_ = 1000 / 5;

    double e = TimedWait(500);
    if (e < 0.005) {
        loopsPer10us_ *= 40;
        e = TimedWait(500);
    }
    if (e < 0.1) {
        loopsPer10us_ *= 6;
        e = TimedWait(500);
    }
    if (e < 0.0005) e = 0.0005;
    loopsPer10us_ = ToCount(0.5 / e * loopsPer10us_);

    e = TimedWait(3000);
    if (e < 0.1) e = 0.1;
    loopsPer10us_ = ToCount(3.0 / e * loopsPer10us_);
    busy_.SetBusy(false);
}

}  // namespace kyrin
