#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kyrin {

inline constexpr double PowerDownMaxSeconds = 127.5;

/// The replacement text for a power-down entry, or nothing when it stands: not a number
/// becomes "0.0", above 127.5 "127.5", below 0 "0.0".
std::optional<std::string> PowerDownCorrection(std::string_view text, char decimalSeparator);

/// The power-down time of a (corrected) entry in seconds; 0 when it is not a number.
double PowerDownSeconds(std::string_view text, char decimalSeparator);

/// The SLP_CNT count for a sleep of `seconds`: whole half seconds, fraction dropped, 0..255.
int32_t PowerDownCount(double seconds);

/// Elapsed seconds as the power-down frame shows them: one decimal, at least one digit before the point.
std::string ElapsedText(double seconds, char decimalSeparator);

/// Counts `seconds` on the monotonic clock (which cannot wrap at midnight): while the time
/// elapsed since the start is below `seconds`, shows it, reads the clock again and runs
/// `doEvents` once. The last value shown is thus the last one below `seconds`. Ends early,
/// with false, when `doEvents` returns false (the program is ending).
bool WaitElapsed(Clock& clock, double seconds, const std::function<void(double elapsed)>& showElapsed,
                 const std::function<bool()>& doEvents);

}  // namespace kyrin
