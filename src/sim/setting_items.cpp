/*
 * Splits a comma-separated setting into trimmed name and value views that point into the caller's
 * text, so that text must outlive the returned items.
 */
#include "sim/setting_items.h"

namespace kyrin {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<SettingItem> SettingItems(std::string_view spec) {
    std::vector<SettingItem> items;
    while (!spec.empty()) {
        const size_t comma = spec.find(',');
        const std::string_view item = Trimmed(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        SettingItem parsed{item, Trimmed(item.substr(0, equals)), std::nullopt};
        // Only the first equals sign splits: "a=b=c" gives the value "b=c", "a=" an empty value,
        // and a bare "a" none.
        if (equals != std::string_view::npos) parsed.value = Trimmed(item.substr(equals + 1));
        items.push_back(parsed);
    }
    return items;
}

}  // namespace kyrin
