/*
 * Reads the round trip from the environment and hands it to the simulated card in seconds. An
 * unset or empty variable leaves the card as it was.
 */
#include "cli/simulated_card_timing.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/simulation.h"

namespace kyrin::cli {

void ApplySimulatedCardTiming(Simulation& sim, DelayService& wait, std::ostream& err) {
    const char* text = std::getenv(RoundTripVariable);
    if (!text || !*text) return;
    const std::string_view v(text);
    int64_t us = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), us);
    // The number must use up the whole text, so "250us" and "1.5" are refused, as is a leading
    // space. An accepted 250 becomes 0.00025 s.
    if (ec != std::errc() || end != v.data() + v.size() || us < 0 || us > 1000000) {
        err << "kyrin-cli: ignoring " << RoundTripVariable << "=\"" << v
            << "\": it takes whole microseconds from 0 to 1000000\n";
        return;
    }
    sim.card.SetRoundTrip(wait, static_cast<double>(us) * 1e-6);
}

}  // namespace kyrin::cli
