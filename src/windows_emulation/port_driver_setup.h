#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/outcome.h"
#include "platform/port_access.h"
#include "platform/process_runner.h"
#include "platform/system_info.h"
#include "windows_emulation/registry.h"

namespace kyrin {

/// The platform services the driver set-up runs on.
struct PortDriverServices {
    OutcomeReporter& reports;  // hears of a driver that could not be installed
    SystemInfo& system;
    Registry& registry;
    ProcessRunner& process;
    PortAccess& portAccess;
};

/// The service key of the port-access driver and its start-mode value.
inline constexpr const char* GiveIoServiceKey = "SYSTEM\\CurrentControlSet\\Services\\giveio";
inline constexpr const char* GiveIoStartValue = "Start";
inline constexpr const char* GiveIoBatchFileName = "temp.bat";

/// A text value without its terminating zero, or a 32-bit number in decimal; empty when the
/// key or value is missing or of another type.
std::string RegReadValueText(Registry& registry, const std::string& keyPath, const std::string& valueName);

/// Writes text (type 1, stored with a terminating zero) or a 32-bit number (type 4). Failures
/// are not reported.
void RegWriteValue(Registry& registry, const std::string& keyPath, const std::string& valueName,
                   const std::variant<std::string, int32_t>& value);

/// Runs the program and waits for it without a time limit; its exit code (-1 when it did not run).
int32_t RunAndWait(ProcessRunner& process, const std::vector<std::string>& arguments);

/// The two lines of the driver batch file (each ending CR LF) for the program directory `dir`:
/// remove any earlier installation, then install from the driver file. Nothing when the
/// directory holds a quotation mark or a line break, which would change what the lines run;
/// percent signs are doubled so the command processor keeps them literal.
std::optional<std::string> GiveIoBatchText(const std::filesystem::path& dir);

/// Installs the driver unless its "Start" value is already "2"; fails (PortDriverNotInstalled)
/// when it is not "3" after the batch file ran. The file is run only when it was written whole.
Outcome InstallGiveIO(const PortDriverServices& env);

/// On the guarded family ("WinXP", "WinNT") and at most once per run: installs the driver,
/// reports the installation's failure at once, requests port access, sets GiveIoDone and puts the parallel
/// lines at rest (`idleLines`). Elsewhere nothing.
void RunPortDriverSetup(const PortDriverServices& env, const std::string& osName, bool& giveIoDone,
                        const std::function<void()>& idleLines);

}  // namespace kyrin
