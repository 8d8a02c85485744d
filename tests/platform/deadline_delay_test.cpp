#include "platform/deadline_delay.h"

#include <gtest/gtest.h>

#include <vector>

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
        DeadlineDelay delay(clock, [&](double s) { clock.now += s; });
        delay.DelayMs(ms);
        EXPECT_GE(clock.now, seconds);
        EXPECT_LT(clock.now, seconds + 2.5e-6);
    }
}

TEST(DeadlineDelay, SleepsUntilAMillisecondBeforeTheDeadlineThenSpins) {
    struct Case {
        float ms;
        std::vector<double> sleeps;  // seconds asked of the sleep
    };
    const Case cases[] = {
        {0.5f, {}},      // too short to sleep
        {1.0f, {}},      // all of it is the spin
        {5.0f, {4e-3}},  // the last millisecond is spun
        {3600000.0f, {3599.999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        TickingClock clock;
        std::vector<double> sleeps;
        DeadlineDelay delay(clock, [&](double seconds) {
            sleeps.push_back(seconds);
            clock.now += seconds + 200e-6;  // woken a little late, as a real sleep may be
        });
        const int readsBefore = clock.reads;
        delay.DelayMs(c.ms);
        ASSERT_EQ(sleeps.size(), c.sleeps.size());
        for (size_t i = 0; i < sleeps.size(); ++i) EXPECT_NEAR(sleeps[i], c.sleeps[i], 2e-6);
        EXPECT_GE(clock.now, c.ms / 1000.0);
        EXPECT_LT(clock.now, c.ms / 1000.0 + 2.5e-6);
        // The spin reads the clock about once per microsecond of the last millisecond at most.
        EXPECT_LE(clock.reads - readsBefore, 1002);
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
