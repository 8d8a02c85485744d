#pragma once

#include <atomic>
#include <cmath>

#include "platform/clock.h"

namespace kyrin {

/// A clock that moves only when told to: tests and the virtual delay advance it.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(double startOfDaySeconds = 12 * 3600.0) : startOfDay_(startOfDaySeconds) {}

    float TimeOfDay() override { return static_cast<float>(std::fmod(startOfDay_ + elapsed_, 86400.0)); }
    double MonotonicSeconds() override { return elapsed_; }
    /// A rest passes at once, the clock moving on by it.
    void Rest(double seconds) override { Advance(seconds); }

    /// Atomic, so that a capture thread and the test's thread may both move and read it.
    void Advance(double seconds) { elapsed_.fetch_add(seconds); }

  private:
    double startOfDay_;
    std::atomic<double> elapsed_ = 0.0;
};

}  // namespace kyrin
