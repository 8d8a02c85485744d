/*
 * Supplies the USB IDs that mark a card as supported: built-in defaults, each replaced separately
 * when its environment variable holds a valid hexadecimal number.
 */
#include "link/usb_card_ids.h"

#include <charconv>
#include <cstdlib>

namespace kyrin {

UsbCardIds DefaultUsbCardIds() {
    return {0x04B4, 0x1002, 0x1003};
}

std::optional<uint16_t> ParseUsbId(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // "0x" alone is not stripped and fails below, because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // Four hexadecimal digits at most keep the value within 16 bits, so the final cast loses
    // nothing.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The end check refuses trailing characters: "12G4" would otherwise pass as 0x12.
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return static_cast<uint16_t>(value);
}

UsbCardIds OverrideUsbCardIds(UsbCardIds ids,
                              const std::function<std::optional<std::string>(const char* name)>& lookup) {
    const auto apply = [&](const char* name, uint16_t& id) {
        if (const std::optional<std::string> text = lookup(name)) {
            // Text that does not parse leaves the ID as it was.
            if (const std::optional<uint16_t> value = ParseUsbId(*text)) id = *value;
        }
    };
    apply("KYRIN_USB_VENDOR_ID", ids.VendorId);
    apply("KYRIN_USB_PRODUCT_ID_A", ids.ProductIdA);
    apply("KYRIN_USB_PRODUCT_ID_B", ids.ProductIdB);
    return ids;
}

UsbCardIds ConfiguredUsbCardIds() {
    return OverrideUsbCardIds(DefaultUsbCardIds(), [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace kyrin
