#pragma once

#include <optional>
#include <string>

#include "platform/delay_service.h"

namespace kyrin {
struct Simulation;

/// The environment variable that sets the simulated card's round trip per transfer, in
/// microseconds (0 to 1000000; unset: 0, no time at all).
inline constexpr const char* RoundTripVariable = "KYRIN_SIM_ROUND_TRIP_US";

/// Gives the simulated card the round trip the environment asks for, spent on `wait`. A value
/// that is not whole microseconds in range is left at 0, and why is returned.
std::optional<std::string> ApplySimulatedCardTiming(Simulation& sim, DelayService& wait);

}  // namespace kyrin
