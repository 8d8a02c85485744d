#pragma once

#include <cstdint>

namespace kyrin {

/// What a capture run did, for its summary.
struct CaptureSummary {
    int64_t Kept = 0;         // samples handed out
    int64_t Missed = 0;       // samples the sensor made that were never read
    int64_t Duplicates = 0;   // samples handed out again (a poll that found nothing new)
    double MeanRate = 0.0;    // samples per second, first to last kept
    double RateSpread = 0.0;  // standard deviation of the rate from one sample to the next
};

/// Counts kept, missed and repeated samples from their time stamps and the sensor's sample
/// period. New samples are laid on the sensor's grid of sample times: one that lands n periods
/// after the one before means n - 1 were missed. The grid follows the stamps slowly, so a
/// sensor clock a little off its nominal rate does not add up to misses, and a stamp that came
/// late is taken back when the next one lands on the grid again.
class CaptureTally {
  public:
    explicit CaptureTally(double periodSeconds) : period_(periodSeconds) {}

    /// One sample handed out at `time`; `fresh` false when it repeats the one before.
    void Record(double time, bool fresh);
    CaptureSummary Summary() const;

  private:
    double period_;
    CaptureSummary counts_;
    bool haveFresh_ = false;
    double grid_ = 0.0;  // the sensor's time of the last new sample, as the grid has it
    double first_ = 0.0;
    double last_ = 0.0;
    // Running mean and sum of squared deviations of the rates between kept samples.
    int64_t rates_ = 0;
    double rateMean_ = 0.0;
    double rateM2_ = 0.0;
};

}  // namespace kyrin
