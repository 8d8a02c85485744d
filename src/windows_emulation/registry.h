#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kyrin {

inline constexpr uint32_t RegistryTypeText = 1;    // zero-terminated text
inline constexpr uint32_t RegistryTypeNumber = 4;  // 32-bit little-endian number

/// A stored value: its type and its raw bytes (text includes the terminating zero).
struct RegistryValue {
    uint32_t Type = 0;
    std::vector<uint8_t> Data;
};

/// The machine-wide store of named values under key paths.
class Registry {
  public:
    virtual ~Registry() = default;
    /// Nothing when the key or the value is missing.
    virtual std::optional<RegistryValue> Query(const std::string& keyPath, const std::string& valueName) = 0;
    /// Creates or replaces the value; false when it could not be stored.
    virtual bool Set(const std::string& keyPath, const std::string& valueName,
                     const RegistryValue& value) = 0;
};

/// A small file store: one line per value, "key path TAB value name TAB type TAB hex bytes",
/// rewritten whole on every change (written beside the file, then renamed over it).
class FileRegistry final : public Registry {
  public:
    explicit FileRegistry(std::filesystem::path file);
    /// $XDG_CONFIG_HOME/kyrin-eval/registry, or ~/.config/kyrin-eval/registry.
    static std::filesystem::path DefaultFile();

    std::optional<RegistryValue> Query(const std::string& keyPath, const std::string& valueName) override;
    bool Set(const std::string& keyPath, const std::string& valueName, const RegistryValue& value) override;

  private:
    std::filesystem::path file_;
};

}  // namespace kyrin
