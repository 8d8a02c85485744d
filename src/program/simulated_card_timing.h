#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/delay_service.h"

namespace kyrin {
struct Simulation;

/// The environment variable that sets the simulated card's round trip per transfer, in
/// microseconds (0 to 1000000; unset: 0, no time at all).
inline constexpr const char* RoundTripVariable = "KYRIN_SIM_ROUND_TRIP_US";

/// The simulated card's time spent as a real card's is on the host: asleep while the transfer
/// runs, not spinning. Waits shorter than a sleep can be (the word delays) are gathered and slept
/// off together once they add up, so each transfer takes its time on the whole, at no cost in
/// processor time.
class SleepingCardWait final : public DelayService {
  public:
    explicit SleepingCardWait(Clock& clock) : clock_(clock) {}
    void DelayMs(float ms) override;

    static constexpr double ShortestSleep = 200e-6;

  private:
    Clock& clock_;
    double due_ = 0.0;  // the monotonic time the waits so far end at
};

/// Gives the simulated card the round trip the environment asks for, spent on `wait`. A value
/// that is not whole microseconds in range is left at 0, and why is returned.
std::optional<std::string> ApplySimulatedCardTiming(Simulation& sim, DelayService& wait);

}  // namespace kyrin
