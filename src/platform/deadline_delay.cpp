/*
 * Waits by sleeping through most of the time and polling the monotonic clock for the rest.
 */
#include "platform/deadline_delay.h"

#include <chrono>
#include <thread>

#include "platform/calibrated_delay.h"

namespace kyrin {

DeadlineDelay::DeadlineDelay(Clock& clock, Sleep sleep) : clock_(clock), sleep_(std::move(sleep)) {}

void DeadlineDelay::SleepOnSteadyClock(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void DeadlineDelay::DelayMs(float ms) {
    const int32_t steps = DelaySteps(ms);
    if (steps == 0) return;
    const double start = clock_.MonotonicSeconds();
    const double deadline = start + steps * 10e-6;
    // For 5 ms it sleeps about 4 and spins the last one; waits of up to 1 ms only spin.
    if (deadline - start > SpinSeconds) sleep_(deadline - start - SpinSeconds);
    while (clock_.MonotonicSeconds() < deadline) {
    }
}

}  // namespace kyrin
