#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/port_access.h"
#include "platform/process_runner.h"
#include "platform/system_info.h"
#include "windows_emulation/registry.h"

namespace kyrin::test {

/// System facts set by the test.
class FixedSystemInfo final : public SystemInfo {
  public:
    int32_t PlatformId() override { return platformId; }
    double VersionNumber() override { return version; }
    int32_t BuildNumber() override { return build; }
    std::filesystem::path ProgramDirectory() override { return programDirectory; }
    std::string Title() override { return title; }
    int32_t MajorVersion() override { return majorVersion; }
    std::string ArgumentText() override { return argumentText; }

    int32_t platformId = 1;
    double version = 4.1;
    int32_t build = 2222;
    std::filesystem::path programDirectory = "/opt/kyrin";
    std::string title = "Kyrin Test";
    int32_t majorVersion = 3;
    std::string argumentText;
};

/// A registry held in memory.
class MemoryRegistry final : public Registry {
  public:
    std::optional<RegistryValue> Query(const std::string& keyPath, const std::string& valueName) override {
        ++queries;
        auto it = values.find({keyPath, valueName});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool Set(const std::string& keyPath, const std::string& valueName, const RegistryValue& value) override {
        writes.push_back({keyPath, valueName});
        values[{keyPath, valueName}] = value;
        return true;
    }
    void SetNumber(const std::string& keyPath, const std::string& valueName, uint32_t n) {
        values[{keyPath, valueName}] = {RegistryTypeNumber,
                                        {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}};
    }
    void SetText(const std::string& keyPath, const std::string& valueName, const std::string& text) {
        RegistryValue v{RegistryTypeText, {text.begin(), text.end()}};
        v.Data.push_back(0);
        values[{keyPath, valueName}] = v;
    }

    std::map<std::pair<std::string, std::string>, RegistryValue> values;
    std::vector<std::pair<std::string, std::string>> writes;
    int queries = 0;
};

/// Records every run; `onRun` stands in for what the program would do.
class ScriptedProcessRunner final : public ProcessRunner {
  public:
    int32_t RunAndWait(const std::vector<std::string>& arguments) override {
        runs.push_back(arguments);
        if (onRun) onRun(arguments);
        return exitCode;
    }
    std::vector<std::vector<std::string>> runs;
    std::function<void(const std::vector<std::string>&)> onRun;
    int32_t exitCode = 0;
};

/// Counts the requests for port access.
class CountingPortAccess final : public PortAccess {
  public:
    bool RequestPortAccess() override {
        ++requests;
        if (onRequest) onRequest();
        return granted;
    }
    int requests = 0;
    bool granted = true;
    std::function<void()> onRequest;
};

}  // namespace kyrin::test
