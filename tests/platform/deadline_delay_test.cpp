#include "platform/deadline_delay.h"

#include <gtest/gtest.h>

namespace kyrin {
namespace {

// A clock that moves on by one microsecond at every read.
class TickingClock final : public Clock {
  public:
    float TimeOfDay() override { return static_cast<float>(MonotonicSeconds()); }
    double MonotonicSeconds() override {
        ++reads;
        return now += 1e-6;
    }
    double now = 0.0;
    int reads = 0;
};

TEST(DeadlineDelay, SpinsUntilTheStepRoundedDeadline) {
    const std::pair<float, double> cases[] = {
        {0.004f, 10e-6}, {-5.0f, 10e-6}, {0.025f, 20e-6}, {0.1f, 100e-6}, {1.0f, 1e-3}, {12.5f, 12.5e-3},
    };
    for (const auto& [ms, seconds] : cases) {
        SCOPED_TRACE(ms);
        TickingClock clock;
        DeadlineDelay delay(clock);
        delay.DelayMs(ms);
        EXPECT_GE(clock.now, seconds);
        EXPECT_LT(clock.now, seconds + 2.5e-6);
    }
}

TEST(DeadlineDelay, ZeroDoesNotTouchTheClock) {
    TickingClock clock;
    DeadlineDelay delay(clock);
    delay.DelayMs(0);
    EXPECT_EQ(clock.reads, 0);
}

}  // namespace
}  // namespace kyrin
