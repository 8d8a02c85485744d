/*
 * Tests the status flags, the self-test words and the power-down wait. An entry is corrected as
 * text, turned into seconds and then into a count of half seconds, while WaitElapsed shows the
 * time passed and calls a pass function until the target is reached or that function returns
 * false. The wait tests move a VirtualClock inside the pass function, so no real time goes by.
 */
#include <gtest/gtest.h>

#include "readout/power_down.h"
#include "readout/status_register.h"
#include "support/virtual_clock.h"

namespace kyrin {
namespace {

// Captions come back in the order of StatusFlags, which the expected lists below rely on.
std::vector<std::string> SetFlags(int32_t word) {
    std::vector<std::string> set;
    for (const StatusFlagSpec& f : StatusFlags()) {
        if (StatusFlagSet(word, f)) set.emplace_back(f.caption);
    }
    return set;
}

TEST(StatusRegister, SixFlagsDecoded) {
    EXPECT_TRUE(SetFlags(0x0000).empty());
    // 0x0301 has bits 0, 8 and 9 set, one for each caption.
    EXPECT_EQ(SetFlags(0x0301), (std::vector<std::string>{"Power Supply Low", "Alarm1 Set", "Alarm2 Set"}));
    // Bits 4 to 7 carry no flag and must be ignored.
    EXPECT_TRUE(SetFlags(0x00F0).empty());
    EXPECT_EQ(SetFlags(0x000E),
              (std::vector<std::string>{"Power Supply High", "Control Write Flag", "SPI Write Flag"}));
}

TEST(SelfTest, WordsFromTheShadow) {
    // Only bit 8 is added; the other bits of the shadow, here 0x0006, survive.
    EXPECT_EQ(SelfTestOnWord(0x0006), 0x0106);
    EXPECT_EQ(SelfTestOffWord(0x0106), 0x0006);
    EXPECT_EQ(SelfTestOffWord(0x0506), 0x0006);  // bit 10 goes with bit 8
}

TEST(PowerDown, EntriesAreCorrected) {
    struct Case {
        const char* text;
        std::optional<std::string> replacement;
    };
    for (const Case& c :
         {Case{"3.3", std::nullopt}, Case{"200", "127.5"}, Case{"abc", "0.0"}, Case{"-1", "0.0"},
          Case{"", "0.0"}, Case{"127.5", std::nullopt}, Case{"0", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PowerDownCorrection(c.text, '.'), c.replacement);
    }
}

TEST(PowerDown, CountIsWholeHalfSeconds) {
    // 3.3 s / 0.5 s is 6.6, and the fraction is dropped rather than rounded up.
    EXPECT_EQ(PowerDownCount(PowerDownSeconds("3.3", '.')), 6);
    // The largest entry, 127.5 s, gives 255, the highest value one byte can hold.
    EXPECT_EQ(PowerDownCount(PowerDownSeconds("127.5", '.')), 255);
    EXPECT_EQ(PowerDownCount(0.49), 0);
    EXPECT_EQ(PowerDownCount(0.5), 1);
    EXPECT_EQ(PowerDownCount(0), 0);
}

TEST(PowerDown, WaitCountsUpAndStopsBelowTheTarget) {
    VirtualClock clock;
    std::vector<std::string> shown;
    int passes = 0;
    WaitElapsed(
        clock, 3.3, [&](double e) { shown.push_back(ElapsedText(e, '.')); },
        [&] {
            ++passes;
            clock.Advance(0.2);
            return true;
        });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "0.0");
    EXPECT_EQ(shown.back(), "3.2");  // the last value below 3.3
    // Pass n works with a reading of 0.2 * (n - 1) s; the 18th reads 3.4, the first one not below
    // 3.3.
    EXPECT_EQ(passes, 18);           // the clock is read before each pass, so 0.0 shows twice
    EXPECT_GE(clock.MonotonicSeconds(), 3.3);
}

TEST(PowerDown, WaitAcrossMidnightEnds) {
    VirtualClock clock(86400.0 - 1.0);  // one second before midnight
    int passes = 0;
    WaitElapsed(
        clock, 3.0, [](double) {},
        [&] {
            ++passes;
            clock.Advance(0.5);
            return true;
        });
    // The seventh reading is 6 * 0.5 = 3.0 s after the start, which reaches the target although
    // midnight lies in between.
    EXPECT_EQ(passes, 7);
}

TEST(PowerDown, ZeroDoesNotWait) {
    VirtualClock clock;
    int shown = 0;
    EXPECT_TRUE(WaitElapsed(
        clock, 0.0, [&](double) { ++shown; }, [] { return true; }));
    EXPECT_EQ(shown, 0);
}

TEST(PowerDown, WaitEndsWhenTheProgramEnds) {
    VirtualClock clock;
    int passes = 0;
    EXPECT_FALSE(WaitElapsed(
        clock, 100.0, [](double) {}, [&] { return ++passes < 3; }));
    // The third call returns false, which ends the wait at once and makes it report false.
    EXPECT_EQ(passes, 3);
}

}  // namespace
}  // namespace kyrin
