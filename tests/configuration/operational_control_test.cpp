/*
 * Checks the conversions between typed entries, register words and shown text for sample rate,
 * range and taps, auxiliary lines and DAC, then the register traffic of the updates that use them.
 * The conversion tests call free functions and need no device. The UpdateSequence tests queue
 * replies on a recording adapter, run one or two updates, and compare written frames, read
 * addresses and waits, so the order of write, wait and read-back is part of what is tested.
 */
#include "configuration/operational_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/aux_io.h"
#include "support/recording_registers.h"

namespace kyrin {
namespace {

const std::string FortyDigits(40, '9');

// The shown rate is 1638.404 / (Ns + 1), and bit 7 of the word divides it by a further 31. 0x0F
// gives 1638.404 / 16 = 102.4, and 0x81 has Ns = 1 on the slow base: 52.852 / 2 = 26.426. A
// request of 50 therefore lands on 26.426, while 52.86 still gets 0x1E on the fast base. Requests
// beyond either end saturate at 0x01 or 0xFF.
TEST(SampleRate, RequestedRateToWordAndShownRate) {
    struct Case {
        double requested;
        int32_t word;
        const char* shown;
    };
    const Case cases[] = {
        {819.2, 0x01, "819.202"}, {1000, 0x01, "819.202"}, {1e30, 0x01, "819.202"}, {0.1, 0xFF, "0.413"},
        {0.4129, 0xFF, "0.413"},  {-5, 0xFF, "0.413"},     {100, 0x0F, "102.4"},    {50, 0x81, "26.426"},
        {52.86, 0x1E, "52.852"},  {1, 0xB4, "0.997"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(SmplPrdWord(c.requested), c.word);
        EXPECT_EQ(RateText(c.word, '.'), c.shown);
    }
    // An absent sensor reads 0: Ns = 0 on the short time base.
    EXPECT_EQ(RateText(0, '.'), "1638.404");
    EXPECT_EQ(RateText(0x01, ','), "819,202");
}

// The fallback must replace both the text and the value, because the word is computed from the
// value and not from the new text.
TEST(SampleRate, EntriesThatAreNotNumbersBecomeTheDefault) {
    for (const char* text : {"fast", "", "-", "1e400", "12abc", " . "}) {
        SCOPED_TRACE(text);
        const CheckedEntry e = CheckRateEntry(text, '.');
        EXPECT_EQ(e.newText, std::optional<std::string>("819.202"));
        EXPECT_EQ(SmplPrdWord(e.value), 0x01);
    }
}

TEST(SampleRate, NumbersStandAsTypedInEitherSeparator) {
    struct Case {
        const char* text;
        char separator;
        double value;
    };
    const Case cases[] = {
        {"52.86", '.', 52.86}, {"52,86", ',', 52.86}, {"52.86", ',', 52.86}, {"-3", '.', -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CheckedEntry e = CheckRateEntry(c.text, c.separator);
        EXPECT_FALSE(e.newText);
        EXPECT_DOUBLE_EQ(e.value, c.value);
    }
    // A comma is not a decimal point in a period locale.
    EXPECT_TRUE(CheckRateEntry("52,86", '.').newText);
    EXPECT_EQ(SmplPrdWord(CheckRateEntry(FortyDigits, '.').value), 0x01);
}

// Text that is not a number gives 1; a number is held to 1..64 and rounded with halves to even, so
// 2.5 becomes 2 and 3.5 becomes 4. Forty nines still fit a double and clamp to 64, whereas 1e400
// does not and gives 1. The new text is set even when nothing changes, as for "16".
TEST(RangeAndTaps, TapEntriesAreClampedAndRoundedInOrder) {
    struct Case {
        std::string text;
        char separator;
        const char* shown;
    };
    const Case cases[] = {
        {"100", '.', "64"},       {"0.4", '.', "1"},   {"many", '.', "1"}, {"", '.', "1"},
        {"-", '.', "1"},          {"2.5", '.', "2"},   {"3.5", '.', "4"},  {"16", '.', "16"},
        {"2,5", ',', "2"},        {"1e400", '.', "1"}, {"-7", '.', "1"},   {"64.4", '.', "64"},
        {FortyDigits, '.', "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CheckedEntry e = CheckTapsEntry(c.text, c.separator);
        EXPECT_EQ(e.newText, std::optional<std::string>(c.shown));
        EXPECT_DOUBLE_EQ(e.value, std::stod(c.shown));
    }
}

// The low bits hold the base-2 logarithm of the taps, rounded to nearest: 45 has 5.49 and gives 5,
// 48 has 5.58 and gives 6. The range code sits in the upper byte.
TEST(RangeAndTaps, WordTakesTheNearestExponent) {
    struct Case {
        int code;
        double taps;
        int32_t word;
    };
    const Case cases[] = {{RangeCode300, 16, 0x0404}, {RangeCode150, 1, 0x0200},  {RangeCode75, 3, 0x0102},
                          {RangeCode300, 6, 0x0403},  {RangeCode300, 48, 0x0406}, {RangeCode300, 64, 0x0406},
                          {RangeCode300, 45, 0x0405}, {RangeCode75, 2, 0x0101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        EXPECT_EQ(SensAvgWord(c.code, c.taps), c.word);
    }
}

// An upper byte other than 1, 2 or 4 yields no range. Taps come from the low three bits alone, so
// 0x07FF gives 2^7 = 128, above the 64 an entry can reach.
TEST(RangeAndTaps, ReadBackWord) {
    EXPECT_EQ(RangeCodeFromWord(0x0104), RangeCode75);
    EXPECT_EQ(RangeCodeFromWord(0x0200), RangeCode150);
    EXPECT_EQ(RangeCodeFromWord(0x0406), RangeCode300);
    for (int32_t w : {0x0000, 0x0300, 0x0500, 0x0700}) EXPECT_FALSE(RangeCodeFromWord(w)) << w;
    EXPECT_EQ(TapsFromWord(0x0404), 16);
    EXPECT_EQ(TapsFromWord(0x0000), 1);
    EXPECT_EQ(TapsFromWord(0x07FF), 128);
}

TEST(AuxIo, GpioWordCarriesLevelsOfOutputsOnly) {
    GpioLines lines;
    lines.output = {true, false, false, true};
    lines.high = {false, true, false, true};  // line 1 is an input: its "High" counts for nothing
    EXPECT_EQ(GpioWord(lines), 0x0809);
    EXPECT_EQ(GpioWord(GpioLines{}), 0);

    // Read back, every level shows, also an input's.
    const GpioLines shown = GpioLinesFromWord(0x0A09);
    EXPECT_EQ(shown.output, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(shown.high, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(GpioLinesFromWord(0), GpioLines{});
}

TEST(AuxIo, MscWordHasOnlyTheDataReadyBits) {
    EXPECT_EQ(MscWord({.lineOne = true, .polarityHigh = true, .enabled = true}), 7);
    EXPECT_EQ(MscWord({}), 0);
    EXPECT_EQ(MscWord({.polarityHigh = true}), 2);
    EXPECT_EQ(DataReadyFromWord(7), (DataReady{true, true, true}));
    EXPECT_EQ(DataReadyFromWord(0x0104), (DataReady{false, false, true}));  // self-test bit ignored
    EXPECT_EQ(DataReadyFromWord(0), DataReady{});
}

// Codes are cut, not rounded: 1.25 V is 2047.5 counts and gives 2047, which is shown as 1.2496947.
// Corrected text is "0" while the shown zero is "0.0".
TEST(AuxIo, VoltsEntryCodeAndShownVolts) {
    struct Case {
        std::string text;
        char separator;
        std::optional<std::string> newText;
        int32_t code;
        const char* shown;
    };
    const Case cases[] = {
        {"1.25", '.', std::nullopt, 2047, "1.2496947"},
        {"2.5", '.', std::nullopt, 4095, "2.5"},
        {"3", '.', "2.5", 4095, "2.5"},
        {"-1", '.', "0", 0, "0.0"},
        {"volts", '.', "0", 0, "0.0"},
        {"", '.', "0", 0, "0.0"},
        {"1e400", '.', "0", 0, "0.0"},
        {FortyDigits, '.', "2.5", 4095, "2.5"},
        {"1,25", ',', std::nullopt, 2047, "1,2496947"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CheckedEntry e = CheckVoltsEntry(c.text, c.separator);
        EXPECT_EQ(e.newText, c.newText);
        EXPECT_EQ(DacCode(e.value), c.code);
        EXPECT_EQ(VoltsText(c.code, c.separator), c.shown);
    }
}

// Rounding to seven decimals loses up to 0.00005 mV, about 0.00008 of a count, which DacCode has
// to absorb. 1.2496946 V is about 0.00024 of a count below 2047 and must still give 2046.
TEST(AuxIo, ShownVoltsWrittenAgainKeepTheirCode) {
    // The box shows seven decimals, which for half of the codes fall a hair short of the code;
    // pressing "Update" on what the sensor holds must not step the output down.
    for (int32_t code = 0; code <= DacFullScaleCode; ++code) {
        for (char separator : {'.', ','}) {
            const CheckedEntry e = CheckVoltsEntry(VoltsText(code, separator), separator);
            ASSERT_EQ(DacCode(e.value), code) << VoltsText(code, separator);
        }
    }
    // Anything typed below a code's own volts still goes down to the code beneath.
    EXPECT_EQ(DacCode(1.2496946), 2046);
    EXPECT_EQ(DacCode(0.0006104), 0);
}

// The sequences on a recording adapter: frames, waits and the reads between them.
class UpdateSequence : public ::testing::Test, protected test::RecordingRegisters {};

TEST_F(UpdateSequence, SampleRateWaitsTenMillisecondsBeforeTheReadBack) {
    parallel.replies = {0x000F};
    EXPECT_EQ(UpdateSampleRate(update, 100), 0x0F);
    EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xB700, 0xB60F}));
    EXPECT_EQ(parallel.readAddresses, (std::vector<int16_t>{0x36}));
    // A wait is recorded with its length, the frames written before it and the reads before it;
    // {10, 2, 0} lies after both frames and before the read-back.
    EXPECT_EQ(delay.WaitsOfAtLeast(1.0f), (std::vector<test::TrafficOrderedDelay::Wait>{{10.0f, 2, 0}}));
}

TEST_F(UpdateSequence, RangeUpdateRescalesTheGyroscopesFromTheSensor) {
    // Read back 150 deg/sec, then SENS_AVG once more for the rescaling.
    parallel.replies = {0x0200, 0x0200};
    EXPECT_EQ(UpdateRangeAndTaps(update, RangeCode150, 1), 0x0200);
    EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xB902, 0xB800}));
    EXPECT_EQ(parallel.readAddresses, (std::vector<int16_t>{0x38, 0x38}));
    EXPECT_TRUE(delay.WaitsOfAtLeast(1.0f).empty());
    for (int16_t row : {XGYRO_OUT, YGYRO_OUT, ZGYRO_OUT}) EXPECT_FLOAT_EQ(table.Rows[row].RegScale, 0.025f);
}

TEST_F(UpdateSequence, DacIsLatchedBetweenItsWaits) {
    parallel.replies = {2047};
    EXPECT_EQ(UpdateDac(update, 2047), 2047);
    // AUX_DAC at 0x4A upper byte first, then COMMAND 4 at 0x3E, then the read-back.
    EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xCB07, 0xCAFF, 0xBF00, 0xBE04}));
    EXPECT_EQ(parallel.readAddresses, (std::vector<int16_t>{0x4A}));
    // The first wait separates the two AUX_DAC frames from the latch command, the second the
    // command from the read-back.
    EXPECT_EQ(delay.WaitsOfAtLeast(1.0f),
              (std::vector<test::TrafficOrderedDelay::Wait>{{100.0f, 2, 0}, {100.0f, 4, 0}}));
}

TEST_F(UpdateSequence, AuxIoWritesReplaceTheShadows) {
    // Starting from a nonzero shadow shows that the update replaces it and does not merge the new
    // bits into it.
    shadows.MscCtrlShadow = 0x0104;  // self-test set from the main window
    parallel.replies = {0x0000, 0x0809};
    EXPECT_EQ(UpdateDataReady(update, shadows, 0), 0);
    EXPECT_EQ(shadows.MscCtrlShadow, 0);
    EXPECT_EQ(UpdateGpio(update, shadows, 0x0809), 0x0809);
    EXPECT_EQ(shadows.GpioCtrlShadow, 0x0809);
    EXPECT_EQ(parallel.writtenFrames, (std::vector<int32_t>{0xB500, 0xB400, 0xB308, 0xB209}));
    EXPECT_EQ(delay.WaitsOfAtLeast(1.0f),
              (std::vector<test::TrafficOrderedDelay::Wait>{{100.0f, 2, 0}, {100.0f, 4, 1}}));
}

}  // namespace
}  // namespace kyrin
