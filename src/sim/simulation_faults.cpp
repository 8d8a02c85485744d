#include "sim/simulation_faults.h"

#include <charconv>
#include <functional>
#include <vector>

#include "sim/setting_items.h"

namespace kyrin {

namespace {

std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ApplySimulationFaults(Simulation& sim, std::string_view spec) {
    // Every item is checked before any is applied, so a misspelt list changes nothing.
    std::vector<std::function<void()>> faults;
    for (const SettingItem& item : SettingItems(spec)) {
        const std::string_view name = item.name;
        const std::string_view value = item.value.value_or("");
        const bool hasValue = item.value.has_value();
        if (name == "unplug-after" && hasValue) {
            const std::optional<int> commands = WholeNumber(value, 0, 1000000000);
            if (!commands)
                return "unplug-after needs a whole number of commands, not \"" + std::string(value) + "\"";
            faults.push_back([&sim, n = *commands] { sim.card.UnplugAfterCommands(n); });
        } else if (name == "unreadable-string" && hasValue) {
            const std::optional<int> index = WholeNumber(value, 1, 2);
            if (!index) return "unreadable-string needs 1 or 2, not \"" + std::string(value) + "\"";
            faults.push_back([&sim, i = *index] { sim.card.SetUnreadableString(i); });
        } else if (name == "unplugged" && !hasValue) {
            faults.push_back([&sim] { sim.card.SetPlugged(false); });
        } else if (name == "short-replies" && !hasValue) {
            faults.push_back([&sim] { sim.card.SetShortReplies(true); });
        } else if (name == "no-sensor" && !hasValue) {
            faults.push_back([&sim] {
                sim.card.SetSensorConnected(false);
                sim.port.SetSensorConnected(false);
            });
        } else {
            return "unknown fault \"" + std::string(item.text) +
                   "\" (known: unplug-after=N, unplugged, short-replies, unreadable-string=1|2, no-sensor)";
        }
    }
    for (const auto& fault : faults) fault();
    return std::nullopt;
}

}  // namespace kyrin
