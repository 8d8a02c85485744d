#pragma once

#include <ostream>

#include "platform/delay_service.h"

namespace kyrin {
struct Simulation;
}

namespace kyrin::cli {

/// The environment variable that sets the simulated card's round trip per transfer, in
/// microseconds (0 to 1000000; unset: 0, no time at all).
inline constexpr const char* RoundTripVariable = "KYRIN_SIM_ROUND_TRIP_US";

/// Gives the simulated card the round trip the environment asks for, spent on `wait`. A value
/// that is not whole microseconds in range is reported on `err` and left at 0.
void ApplySimulatedCardTiming(Simulation& sim, DelayService& wait, std::ostream& err);

}  // namespace kyrin::cli
