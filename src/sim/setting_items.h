#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kyrin {

/// One item of a simulator setting such as "unplug-after=200": its name, and its value when it
/// has an equals sign.
struct SettingItem {
    std::string_view text;  // the whole item, trimmed
    std::string_view name;
    std::optional<std::string_view> value;
};

/// The items of a comma-separated list, blanks around names and values trimmed, empty items left
/// out.
std::vector<SettingItem> SettingItems(std::string_view spec);

}  // namespace kyrin
