#pragma once

namespace kyrin {

/// The program's only source of time. Every clock read goes through it, so tests run on
/// virtual time.
class Clock {
  public:
    virtual ~Clock() = default;
    /// Seconds since local midnight, in single precision; wraps to 0 at midnight.
    virtual float TimeOfDay() = 0;
    /// Seconds since an arbitrary fixed point; never goes backwards, never wraps.
    virtual double MonotonicSeconds() = 0;
    /// Rests the calling thread for about `seconds` of this clock's time (no precision: a
    /// capture thread between samples). The real clock sleeps.
    virtual void Rest(double seconds);
};

/// The real clock: std::chrono's system clock for the time of day, steady_clock for the rest.
class SystemClock final : public Clock {
  public:
    float TimeOfDay() override;
    double MonotonicSeconds() override;
};

}  // namespace kyrin
