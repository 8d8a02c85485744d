#include "platform/calibrated_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "support/virtual_clock.h"
#include "support/virtual_delay.h"

namespace kyrin {
namespace {

TEST(DelaySteps, RoundsToTenMicrosecondStepsHalfToEven) {
    const std::pair<float, int32_t> cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.004f, 1},
        {-5.0f, 1},
        {0.01f, 1},
        {0.014f, 1},
        {0.015f, 2},
        {0.025f, 2},
        {0.035f, 4},
        {0.1f, 10},
        {1.0f, 100},
        {10.0f, 1000},
        {500.0f, 50000},
        {3000.0f, 300000},
        {0.0051f, 1},
        {1e9f, std::numeric_limits<int32_t>::max()},
        {INFINITY, std::numeric_limits<int32_t>::max()},
        {-INFINITY, 1},
        {NAN, 1},
    };
    for (const auto& [ms, steps] : cases) EXPECT_EQ(DelaySteps(ms), steps) << ms;
}

TEST(VirtualDelay, WaitsTheSameSteps) {
    VirtualClock clock;
    VirtualDelay delay(clock);
    delay.DelayMs(0.025f);
    EXPECT_DOUBLE_EQ(clock.MonotonicSeconds(), 20e-6);
    delay.DelayMs(0);
    EXPECT_EQ(delay.Calls(), 1);
}

struct RecordingBusy final : BusyPointer {
    void SetBusy(bool busy) override { states.push_back(busy); }
    std::vector<bool> states;
};

struct Count {
    int32_t steps;
    int32_t loops;
    bool operator==(const Count&) const = default;
};

// Stands in for the counting loop: records each wait and moves the clock on, either by the
// next scripted trial time or, with no script left, by a machine that counts `loopsPerSecond`.
class DelayFixture : public ::testing::Test {
  protected:
    CalibratedDelay Make(bool argument = false) {
        return CalibratedDelay(clock, busy, argument, [this](int32_t steps, int32_t loops) {
            counts.push_back({steps, loops});
            if (!script.empty()) {
                clock.Advance(script.front());
                script.pop_front();
            } else {
                clock.Advance(static_cast<double>(steps) * loops / loopsPerSecond);
            }
        });
    }

    VirtualClock clock{86399.0};  // one second before midnight: the calibration spans it
    RecordingBusy busy;
    std::vector<Count> counts;
    std::deque<double> script;
    double loopsPerSecond = 1e8;
};

TEST_F(DelayFixture, ZeroReturnsAtOnceWithoutCalibrating) {
    CalibratedDelay delay = Make();
    delay.DelayMs(0);
    EXPECT_FALSE(delay.DelayCalibrated());
    EXPECT_EQ(delay.LoopsPer10us(), 1000);
    EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(busy.states.empty());
}

TEST_F(DelayFixture, FirstWaitCalibratesThenWaitsWithTheMeasuredCount) {
    loopsPerSecond = 2.5e8;  // 2500 loops per 10 us
    CalibratedDelay delay = Make();
    delay.DelayMs(0.015f);
    EXPECT_TRUE(delay.DelayCalibrated());
    EXPECT_EQ(delay.LoopsPer10us(), 2500);
    const std::vector<Count> expected = {{50000, 1000}, {300000, 2500}, {2, 2500}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(busy.states, (std::vector<bool>{true, false}));
}

TEST_F(DelayFixture, ScriptedTrialsTakeEachBranch) {
    struct Case {
        const char* name;
        bool argument;
        std::vector<double> trialSeconds;  // the 0.5-s trials, then the 3-s check
        std::vector<int32_t> trialLoops;   // the count each of those waits ran with
        int32_t final;
    };
    const Case cases[] = {
        {"plausible first trial", false, {0.3, 3.0}, {1000, 1667}, 1667},
        {"short trial: x6", false, {0.05, 0.25, 1.5}, {1000, 6000, 12000}, 24000},
        {"very short trial: x40", false, {0.004, 0.2, 3.0}, {1000, 40000, 100000}, 100000},
        {"very short twice: x40 then x6",
         false,
         {0.001, 0.05, 0.4, 2.5},
         {1000, 40000, 240000, 300000},
         360000},
        {"argument lowers the start", false, {0.5, 3.0}, {1000, 1000}, 1000},
        {"argument lowers the start", true, {0.5, 3.0}, {200, 200}, 200},
        {"argument, then measured", true, {0.1, 3.0}, {200, 1000}, 1000},
        // A clock that never advances: floors 0.0005 and 0.1 apply, the count is held to 32 bits.
        {"clock stands still",
         false,
         {0, 0, 0, 0},
         {1000, 40000, 240000, 240000000},
         std::numeric_limits<int32_t>::max()},
        // A trial far too long (the machine was suspended) must not leave a count of 0.
        {"trial far too long", false, {1e6, 1e6}, {1000, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counts.clear();
        script.assign(c.trialSeconds.begin(), c.trialSeconds.end());
        CalibratedDelay delay = Make(c.argument);
        delay.CalibrateDelay();
        EXPECT_TRUE(delay.DelayCalibrated());
        EXPECT_EQ(delay.LoopsPer10us(), c.final);
        ASSERT_EQ(counts.size(), c.trialLoops.size());
        for (size_t i = 0; i < counts.size(); ++i) {
            EXPECT_EQ(counts[i].loops, c.trialLoops[i]) << "wait " << i;
            EXPECT_EQ(counts[i].steps, i + 1 == counts.size() ? 300000 : 50000) << "wait " << i;
        }
        EXPECT_TRUE(script.empty());
    }
}

TEST_F(DelayFixture, MeasurementFindsTheMachineSpeed) {
    // From a very slow machine to one that needs both raises; the argument start as well.
    const double speeds[] = {1e6, 3.3e7, 1e8, 7e8, 4e9, 1e11, 3e12};
    for (double speed : speeds) {
        for (bool argument : {false, true}) {
            SCOPED_TRACE(testing::Message() << speed << " loops/s, argument " << argument);
            loopsPerSecond = speed;
            CalibratedDelay delay = Make(argument);
            delay.CalibrateDelay();
            EXPECT_NEAR(delay.LoopsPer10us(), speed * 1e-5, std::max(1.0, speed * 1e-5 * 1e-6));
        }
    }
}

TEST_F(DelayFixture, CalibratesOnlyOnce) {
    CalibratedDelay delay = Make();
    delay.CalibrateDelay();
    counts.clear();
    delay.DelayMs(1);
    delay.DelayMs(-1);
    const std::vector<Count> expected = {{100, 1000}, {1, 1000}};
    EXPECT_EQ(counts, expected);
}

TEST_F(DelayFixture, PauseSleepsAllButTheLastMillisecondAndCountsNothing) {
    // The sleep wakes a millisecond late, so the clock reads that follow find the deadline passed.
    std::vector<double> sleeps;
    CalibratedDelay delay(
        clock, busy, false, [this](int32_t, int32_t) { ADD_FAILURE() << "counted"; },
        [&](double s) {
            sleeps.push_back(s);
            clock.Advance(s + 1e-3);
        });
    const double start = clock.MonotonicSeconds();
    delay.PauseMs(1000);
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_NEAR(sleeps[0], 0.999, 1e-9);
    EXPECT_NEAR(clock.MonotonicSeconds() - start, 1.0, 1e-9);
    delay.PauseMs(0);
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_FALSE(delay.DelayCalibrated());  // the clock needs no calibration
    EXPECT_TRUE(busy.states.empty());
}

TEST(CountSteps, RealLoopIsNotFoldedAway) {
    // Not a timing test: a lower bound that only a removed or shortened loop can miss.
    SystemClock clock;
    const double start = clock.MonotonicSeconds();
    CountSteps(1000, 10000);
    EXPECT_GT(clock.MonotonicSeconds() - start, 1e-4);  // 1e7 iterations; 1e11 per second is out of reach
}

}  // namespace
}  // namespace kyrin
