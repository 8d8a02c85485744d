/*
 * Installs the port-access driver by writing a batch file, running it and judging the result from
 * the service's start value in the registry. RunPortDriverSetup is the outer step and calls
 * InstallGiveIO, which reads that value both before and after the batch file runs. The batch
 * file's exit code is not looked at, so the second read alone decides. The caller's giveIoDone
 * flag carries the state from one call to the next.
 */
#include "windows_emulation/port_driver_setup.h"

#include <fstream>

namespace kyrin {

std::string RegReadValueText(Registry& registry, const std::string& keyPath, const std::string& valueName) {
    const auto value = registry.Query(keyPath, valueName);
    if (!value) return {};
    const auto& d = value->Data;
    if (value->Type == RegistryTypeText) {
        if (d.empty()) return {};
        // The last byte is dropped as the terminating zero without being looked at: bytes 32 00
        // read as "2".
        return std::string(d.begin(), d.end() - 1);
    }
    if (value->Type == RegistryTypeNumber && d.size() == 4) {
        // The top byte is widened to unsigned first, because shifting a value of 0x80 or more by
        // 24 would overflow int. Bytes 03 00 00 00 give "3".
        const uint32_t n = d[0] | (d[1] << 8) | (d[2] << 16) | (uint32_t{d[3]} << 24);
        return std::to_string(n);
    }
    return {};
}

void RegWriteValue(Registry& registry, const std::string& keyPath, const std::string& valueName,
                   const std::variant<std::string, int32_t>& value) {
    RegistryValue stored;
    if (const auto* text = std::get_if<std::string>(&value)) {
        stored.Type = RegistryTypeText;
        stored.Data.assign(text->begin(), text->end());
        stored.Data.push_back(0);
    } else {
        const auto n = static_cast<uint32_t>(std::get<int32_t>(value));
        stored.Type = RegistryTypeNumber;
        stored.Data = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    }
    registry.Set(keyPath, valueName, stored);
}

int32_t RunAndWait(ProcessRunner& process, const std::vector<std::string>& arguments) {
    return process.RunAndWait(arguments);
}

std::optional<std::string> GiveIoBatchText(const std::filesystem::path& dir) {
    std::string p = dir.string();
    if (p.find_first_of("\"\r\n") != std::string::npos) return std::nullopt;
    while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    // Trailing separators are gone by now, so the backslash added below is not doubled.
    std::string escaped;
    for (char c : p) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    const std::string q = "\"";
    const std::string installer = q + escaped + "\\instdrv2" + q;
    return installer + " giveio remove\r\n" + installer + " giveio " + q + escaped + "\\Giveio.sys" + q +
           "\r\n";
}

Outcome InstallGiveIO(const PortDriverServices& env) {
    if (RegReadValueText(env.registry, GiveIoServiceKey, GiveIoStartValue) == "2") return Outcome::Success();
    const auto dir = env.system.ProgramDirectory();
    // A directory we cannot write safely into the lines is not written at all, and a file we
    // could not write is not run; the check below then reports that the driver is missing.
    if (const auto text = GiveIoBatchText(dir)) {
        const auto batch = dir / GiveIoBatchFileName;
        std::ofstream out(batch, std::ios::binary | std::ios::trunc);
        out << *text;
        // Closing flushes the buffered text, so the test of the stream below also catches a failed
        // last write, and the file is no longer open when it runs.
        out.close();
        // Only lines written just now are run, never an older file that could not be replaced.
        if (out) RunAndWait(env.process, {batch.string()});
    }
    if (RegReadValueText(env.registry, GiveIoServiceKey, GiveIoStartValue) != "3")
        return Outcome::Failure(MessageKey::PortDriverNotInstalled);
    // Turning 3 into 2 makes the first test of the next InstallGiveIO succeed, so the batch file
    // is not run again.
    RegWriteValue(env.registry, GiveIoServiceKey, GiveIoStartValue, int32_t{2});
    return Outcome::Success();
}

void RunPortDriverSetup(const PortDriverServices& env, const std::string& osName, bool& giveIoDone,
                        const std::function<void()>& idleLines) {
    if ((osName != "WinXP" && osName != "WinNT") || giveIoDone) return;
    if (const Outcome installed = InstallGiveIO(env); !installed.Ok()) env.reports.Report(installed);
    env.portAccess.RequestPortAccess();
    // Set after a failed installation too, so a failure is reported once and not retried while the
    // flag stays set.
    giveIoDone = true;
    idleLines();
}

}  // namespace kyrin
