#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kyrin {
struct Simulation;
}

namespace kyrin::cli {

/// The whole of kyrin-cli: parses `args` (without the program name), runs the command, writes
/// results to `out` and messages to `err`, and returns the exit status (0 done, 1 the sensor
/// could not be reached or a register is unknown, 2 a usage error). `terminal` says that `out`
/// is a terminal, where the listing gets LF line ends. `prepareSimulation`, when set, is handed
/// the simulated sensor and adapters of --simulate before any traffic (tests set faults there).
/// A command during which the link fails prints nothing of what it was reading and ends with 1;
/// so does one whose output could not be written (a full disk, a closed output), after saying so.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal,
           const std::function<void(Simulation&)>& prepareSimulation = {});

}  // namespace kyrin::cli
