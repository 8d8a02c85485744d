#include "sim/simulation_faults.h"

#include <charconv>
#include <functional>
#include <vector>

namespace kyrin {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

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
    while (!spec.empty()) {
        const size_t comma = spec.find(',');
        const std::string_view item = Trimmed(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        if (item.empty()) continue;
        const size_t equals = item.find('=');
        const std::string_view name = Trimmed(item.substr(0, equals));
        const std::string_view value =
            equals == std::string_view::npos ? "" : Trimmed(item.substr(equals + 1));
        const bool hasValue = equals != std::string_view::npos;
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
            return "unknown fault \"" + std::string(item) +
                   "\" (known: unplug-after=N, unplugged, short-replies, unreadable-string=1|2, no-sensor)";
        }
    }
    for (const auto& fault : faults) fault();
    return std::nullopt;
}

}  // namespace kyrin
