#include "platform/usb_card_id_file.h"

#include <cstdlib>

#include "base/file_access.h"

namespace kyrin {

std::optional<std::string> EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

UsbCardIds ConfiguredUsbCardIds(const std::function<std::optional<std::string>(const char* name)>& env) {
    UsbCardIds ids = DefaultUsbCardIds();
    if (const std::filesystem::path file = UsbCardIdFile(env); !file.empty()) {
        const FileText text = ReadRegularFile(file, MaxUsbCardIdFileBytes);
        if (text.error.empty() && !text.missing) {
            const auto values = ParseUsbCardIdFile(text.text);
            ids = OverrideUsbCardIds(ids, [&](const char* name) -> std::optional<std::string> {
                const auto it = values.find(std::string_view(name));
                if (it == values.end()) return std::nullopt;
                return it->second;
            });
        }
    }
    return OverrideUsbCardIds(ids, env);
}

}  // namespace kyrin
