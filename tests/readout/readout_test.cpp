/*
 * Covers the text rules of the readout boxes: two-decimal values, the supply box colour, the loop
 * delay entry and the temperature warnings. Most of these functions take text plus the decimal
 * separator, so a value is judged in the form in which it is displayed.
 */
#include "readout/readout.h"

#include <gtest/gtest.h>

namespace kyrin {
namespace {

TEST(Readout, ValuesShowTwoDecimals) {
    EXPECT_EQ(ReadoutText(4.9951f, '.'), "5.00");
    EXPECT_EQ(ReadoutText(0.25f, '.'), "0.25");
    EXPECT_EQ(ReadoutText(-0.5f, '.'), "-0.50");
    EXPECT_EQ(ReadoutText(0.004f, '.'), "0.00");
    EXPECT_EQ(ReadoutText(1.0f, ','), "1,00");
}

TEST(Readout, SupplyBoxTurnsRedBelowTheLimitOnly) {
    EXPECT_EQ(SupplyBoxColour("2.59", '.'), SupplyColour::Red);
    // Exactly 2.60 is neither red nor white: the box keeps the colour it has.
    EXPECT_EQ(SupplyBoxColour("2.60", '.'), SupplyColour::Unchanged);
    EXPECT_EQ(SupplyBoxColour("2.61", '.'), SupplyColour::White);
    EXPECT_EQ(SupplyBoxColour("2,61", ','), SupplyColour::White);  // read back in the form it was written
    // Formatting comes first, so 2.5949 is judged as "2.59".
    EXPECT_EQ(SupplyBoxColour(ReadoutText(2.5949f, '.'), '.'), SupplyColour::Red);
}

TEST(Readout, LoopDelayEntriesAreCorrected) {
    struct Case {
        const char* text;
        std::optional<std::string> replacement;
    };
    // No replacement means the entry stands. Above 1000 becomes "1000", while negative or
    // unreadable text becomes "0"; fractions within the range, such as 12.5, are kept.
    for (const Case& c : {Case{"2000", "1000"}, Case{"1000", std::nullopt}, Case{"5", std::nullopt},
                          Case{"0", std::nullopt}, Case{"-3", "0"}, Case{"abc", "0"}, Case{"", "0"},
                          Case{"1000.5", "1000"}, Case{"12.5", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoopDelayCorrection(c.text, '.'), c.replacement);
    }
    // Every replacement stands on its own, so the second change event ends the chain.
    EXPECT_EQ(LoopDelayCorrection("1000", '.'), std::nullopt);
    EXPECT_EQ(LoopDelayMs("12.5", '.'), 12.5f);
    EXPECT_EQ(LoopDelayMs("", '.'), 0.0f);
}

TEST(Readout, TemperatureMessages) {
    EXPECT_EQ(TemperatureMessages("700.00", '.'), std::vector<std::string>{TemperatureHighMessage});
    EXPECT_EQ(TemperatureMessages("-150.00", '.'), std::vector<std::string>{TemperatureLowMessage});
    EXPECT_TRUE(TemperatureMessages("25.00", '.').empty());
    // 600.00 and -99.00 still lie inside the limits and give no message.
    EXPECT_TRUE(TemperatureMessages("600.00", '.').empty());
    EXPECT_TRUE(TemperatureMessages("-99.00", '.').empty());
}

}  // namespace
}  // namespace kyrin
