#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kyrin {

/// The USB IDs a supported card reports.
struct UsbCardIds {
    uint16_t VendorId = 0;
    uint16_t ProductIdA = 0;  // "Dravik"
    uint16_t ProductIdB = 0;  // "Quenta"
};

/// The IDs our card firmware reports, used when nothing overrides them.
UsbCardIds DefaultUsbCardIds();

/// $XDG_CONFIG_HOME/kyrin-eval/usb-card-ids, or ~/.config/kyrin-eval/usb-card-ids; empty
/// when neither variable is set. The file holds lines NAME=VALUE with the variable names
/// KYRIN_USB_VENDOR_ID, KYRIN_USB_PRODUCT_ID_A and KYRIN_USB_PRODUCT_ID_B; blank lines and
/// lines starting with '#' are skipped.
std::filesystem::path UsbCardIdFile(const std::function<std::optional<std::string>(const char* name)>& env);

/// The NAME=VALUE lines of an ID file, blanks around both trimmed.
std::map<std::string, std::string, std::less<>> ParseUsbCardIdFile(std::string_view text);

/// A USB ID written as one to four hexadecimal digits, "0x" optional, blanks around allowed;
/// nothing for any other text and for 0 (no device reports it).
std::optional<uint16_t> ParseUsbId(std::string_view text);

/// `ids` with each ID replaced by the valid value `lookup` gives for its variable name;
/// unset or bad values keep the ID as it was.
UsbCardIds OverrideUsbCardIds(UsbCardIds ids,
                              const std::function<std::optional<std::string>(const char* name)>& lookup);

}  // namespace kyrin
