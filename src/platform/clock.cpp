/*
 * Reads local time of day and steady time, and sleeps, through the standard library.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kyrin {

float SystemClock::TimeOfDay() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // std::tm holds whole seconds only, so the fraction comes from the same `now`: 01:00:02.5
    // gives 3602.5.
    const double fraction = duration<double>(now.time_since_epoch() % seconds(1)).count();
    return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

void Clock::Rest(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double SystemClock::MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kyrin
