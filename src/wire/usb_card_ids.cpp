/*
 * Works out the USB vendor and product IDs of the card from built-in defaults and textual
 * overrides. OverrideUsbCardIds asks the caller's lookup for each name and passes what it finds
 * through ParseUsbId. UsbCardIdFile and ParseUsbCardIdFile give the path and the name-value pairs
 * of a settings file, but neither opens it. Environment access also comes in as a function, so
 * nothing here reads outside state itself.
 */
#include "wire/usb_card_ids.h"

#include <charconv>

namespace kyrin {

UsbCardIds DefaultUsbCardIds() {
    return {0x04B4, 0x1002, 0x1003};
}

std::optional<uint16_t> ParseUsbId(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // "0x" alone is left as it is and fails below, because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // Four hex digits reach at most 0xFFFF, so the cast at the end loses nothing.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return static_cast<uint16_t>(value);
}

UsbCardIds OverrideUsbCardIds(UsbCardIds ids,
                              const std::function<std::optional<std::string>(const char* name)>& lookup) {
    // Text that is missing or does not parse leaves that one ID unchanged, and the others are
    // still tried.
    const auto apply = [&](const char* name, uint16_t& id) {
        if (const std::optional<std::string> text = lookup(name)) {
            if (const std::optional<uint16_t> value = ParseUsbId(*text)) id = *value;
        }
    };
    apply("KYRIN_USB_VENDOR_ID", ids.VendorId);
    apply("KYRIN_USB_PRODUCT_ID_A", ids.ProductIdA);
    apply("KYRIN_USB_PRODUCT_ID_B", ids.ProductIdB);
    return ids;
}

std::filesystem::path UsbCardIdFile(const std::function<std::optional<std::string>(const char* name)>& env) {
    const std::filesystem::path tail = std::filesystem::path("kyrin-eval") / "usb-card-ids";
    if (const auto config = env("XDG_CONFIG_HOME"); config && !config->empty()) return *config / tail;
    if (const auto home = env("HOME"); home && !home->empty())
        return std::filesystem::path(*home) / ".config" / tail;
    // An empty path means that neither variable gave a directory.
    return {};
}

std::map<std::string, std::string, std::less<>> ParseUsbCardIdFile(std::string_view text) {
    // Dropping the carriage return lets files with CR LF line ends read the same.
    const auto trim = [](std::string_view t) {
        const std::size_t a = t.find_first_not_of(" \t\r");
        if (a == std::string_view::npos) return std::string_view{};
        return t.substr(a, t.find_last_not_of(" \t\r") - a + 1);
    };
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // The last line may lack a line break. Without this test, npos + 1 would wrap to 0 and the
        // loop would never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
        // Splits at the first equals sign, so "A = b=c" stores "b=c" under "A". A later line with
        // the same name replaces the earlier one.
        values[std::string(trim(line.substr(0, eq)))] = std::string(trim(line.substr(eq + 1)));
    }
    return values;
}

}  // namespace kyrin
