#include "cli/register_names.h"

#include <string_view>

#include "base/text_compare.h"

namespace kyrin::cli {

namespace {

// The reserved rows share one label and have no index constant; they can be neither read nor
// written, which is a refusal, not an unknown name.
bool IsReservedName(const RegisterTable& table, std::string_view name) {
    for (int16_t i = 0; i <= table.LastRegisterIndex; ++i) {
        const RegisterEntry& e = table.Rows[static_cast<size_t>(i)];
        if (e.Hidden && EqualsIgnoringCase(e.Label, name)) return true;
    }
    return false;
}

}  // namespace

int ResolveRegisterNames(const CliCommand& command, const CliOptions& o, const RegisterTable& table,
                         std::ostream& err, std::vector<int16_t>& rows) {
    const bool reading = command.names == NamedRegisters::AllToRead;
    const size_t names = reading ? o.arguments.size() : command.names == NamedRegisters::FirstToWrite ? 1 : 0;
    for (size_t i = 0; i < names; ++i) {
        const std::string& name = o.arguments[i];
        const std::optional<int16_t> row = FindRegister(table, name);
        if (!row && IsReservedName(table, name)) {
            err << "kyrin-cli: " << name << " is a reserved register and cannot be "
                << (reading ? "read" : "written") << '\n';
            return ExitUsage;
        }
        if (!row) {
            err << "kyrin-cli: unknown register \"" << name << "\"\n";
            return ExitFailed;
        }
        const RegisterEntry& e = table.Rows[static_cast<size_t>(*row)];
        if (reading && !e.ReadFlag) {
            err << "kyrin-cli: " << e.Label << " cannot be read\n";
            return ExitUsage;
        }
        if (!reading && !e.WriteFlag) {
            err << "kyrin-cli: " << e.Label << " cannot be written\n";
            return ExitUsage;
        }
        rows.push_back(*row);
    }
    return ExitOk;
}

}  // namespace kyrin::cli
