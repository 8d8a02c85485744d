#pragma once

#include <cstdint>
#include <filesystem>

namespace kyrin {

/// The persisted settings, kept in CommPort.cfg.
struct Settings {
    int16_t Interface = 0;    // 1 parallel port, 2 USB card, anything else none
    int16_t PortAddress = 0;  // parallel port base address; from 0x8000 up stored negative
    int16_t Factory = 0;      // carried through unchanged
    int16_t Device = 0;       // 27125 or 27120; anything else means 27125
};

inline constexpr int16_t InterfaceParallel = 1;
inline constexpr int16_t InterfaceUsb = 2;

inline const std::filesystem::path SettingsFileName = "CommPort.cfg";

/// Fills `settings` from `path`; a missing or unreadable file leaves it as it was, and lines
/// of another form are skipped.
void ReadSettings(Settings& settings, const std::filesystem::path& path = SettingsFileName);

/// Replaces `path` with the four setting lines; false (and the old file untouched) when it
/// cannot be written.
bool WriteSettings(const Settings& settings, const std::filesystem::path& path = SettingsFileName);

}  // namespace kyrin
