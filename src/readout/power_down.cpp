#include "readout/power_down.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "readout/readout.h"

namespace kyrin {

std::optional<std::string> PowerDownCorrection(std::string_view text, char decimalSeparator) {
    const std::optional<double> v = EntryNumber(text, decimalSeparator);
    if (!v) return "0.0";
    if (*v > PowerDownMaxSeconds) return "127.5";
    if (*v < 0) return "0.0";
    return std::nullopt;
}

double PowerDownSeconds(std::string_view text, char decimalSeparator) {
    return EntryNumber(text, decimalSeparator).value_or(0.0);
}

int32_t PowerDownCount(double seconds) {
    return static_cast<int32_t>(std::clamp(std::trunc(2.0 * seconds), 0.0, 255.0));
}

std::string ElapsedText(double seconds, char decimalSeparator) {
    return FormatNumber(seconds, "##0.0", decimalSeparator);
}

bool WaitElapsed(Clock& clock, double seconds, const std::function<void(double)>& showElapsed,
                 const std::function<bool()>& doEvents) {
    const double start = clock.MonotonicSeconds();
    double elapsed = clock.MonotonicSeconds() - start;
    while (elapsed < seconds) {
        showElapsed(elapsed);
        elapsed = clock.MonotonicSeconds() - start;
        if (!doEvents()) return false;
    }
    return true;
}

}  // namespace kyrin
