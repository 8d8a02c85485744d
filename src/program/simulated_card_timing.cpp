#include "program/simulated_card_timing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/deadline_delay.h"
#include "sim/simulation.h"

namespace kyrin {

void SleepingCardWait::DelayMs(float ms) {
    if (ms <= 0.0f) return;
    const double now = clock_.MonotonicSeconds();
    due_ = std::max(due_, now) + static_cast<double>(ms) * 1e-3;
    if (due_ - now >= ShortestSleep) DeadlineDelay::SleepOnSteadyClock(due_ - now);
}

std::optional<std::string> ApplySimulatedCardTiming(Simulation& sim, DelayService& wait) {
    const char* text = std::getenv(RoundTripVariable);
    if (!text || !*text) return std::nullopt;
    const std::string_view v(text);
    int64_t us = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), us);
    if (ec != std::errc() || end != v.data() + v.size() || us < 0 || us > 1000000)
        return "ignoring " + std::string(RoundTripVariable) + "=\"" + std::string(v) +
               "\": it takes whole microseconds from 0 to 1000000";
    sim.card.SetRoundTrip(wait, static_cast<double>(us) * 1e-6);
    return std::nullopt;
}

}  // namespace kyrin
