#include "platform/deadline_delay.h"

#include "platform/calibrated_delay.h"

namespace kyrin {

void DeadlineDelay::DelayMs(float ms) {
    const int32_t steps = DelaySteps(ms);
    if (steps == 0) return;
    const double deadline = clock_.MonotonicSeconds() + steps * 10e-6;
    while (clock_.MonotonicSeconds() < deadline) {
    }
}

}  // namespace kyrin
