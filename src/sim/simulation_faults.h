#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/simulation.h"

namespace kyrin {

/// The environment variable that switches faults on in the simulated devices of --simulate.
inline constexpr const char* SimulationFaultsVariable = "KYRIN_SIM_FAULTS";

/// Switches on the faults `spec` names, a comma-separated list of:
///   unplug-after=N       the card answers N more commands, then is gone
///   unplugged            no card at all
///   short-replies        every reply of the card comes one byte short
///   unreadable-string=I  the card's string descriptor I (1 or 2) cannot be read
///   no-sensor            nothing drives the data line, behind either adapter
/// Blanks around items are ignored; an empty spec switches nothing on. On an item it does not
/// know, nothing at all is switched on and the one-line explanation is returned.
std::optional<std::string> ApplySimulationFaults(Simulation& sim, std::string_view spec);

}  // namespace kyrin
