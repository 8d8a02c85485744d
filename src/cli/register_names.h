#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "cli/cli_command.h"
#include "registers/register_table.h"

namespace kyrin::cli {

/// Looks up the registers `command` takes from its arguments, in order, into `rows`. Returns
/// ExitOk, or after one line on `err`: ExitFailed for an unknown name, ExitUsage for a register
/// that the command cannot read or write (a reserved one included).
int ResolveRegisterNames(const CliCommand& command, const CliOptions& options, const RegisterTable& table,
                         std::ostream& err, std::vector<int16_t>& rows);

}  // namespace kyrin::cli
