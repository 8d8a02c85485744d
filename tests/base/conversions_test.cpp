/*
 * Pins the conversion of integers to four-digit hex text and back, unsigned and signed, then runs
 * all 65536 words through both directions.
 */
#include "base/conversions.h"

#include <gtest/gtest.h>

namespace kyrin {
namespace {

// Bits above the low sixteen are dropped: 0x12345 shows as 0x2345, and -100 as 0xFF9C.
TEST(WordToHex, ShowsLowSixteenBitsAsFourUpperCaseDigits) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0x0000"},     {5, "0x0005"},         {0x1234, "0x1234"},    {0xABCD, "0xABCD"},
        {65535, "0xFFFF"}, {0x10000, "0x0000"},   {0x12345, "0x2345"},   {-1, "0xFFFF"},
        {-100, "0xFF9C"},  {INT32_MIN, "0x0000"}, {INT32_MAX, "0xFFFF"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(WordToHex(value), text) << value;
}

// A character that is no hex digit counts as 0 but keeps its place: "1G" is 1 * 16 + 0 = 16, and
// "1234 " is read from "234 " as 0x2340.
TEST(HexToWord, ReadsEveryCharacterAsADigitPlace) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0},
        {"378", 888},
        {"ffff", 65535},
        {"FFFF", 65535},
        {"aBcD", 0xABCD},
        {"0x1F", 31},
        {"1G", 16},
        {"G1", 1},
        {" 12", 0x012},
        {"0", 0},
        // Longer than four characters: the last four are read.
        {"12345", 0x2345},
        {"0x1234", 0x1234},
        {"FFFFFFFF", 65535},
        {"1234 ", 0x2340},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(HexToWord(text), value) << '"' << text << '"';
}

// From 0x8000 up, 65536 is subtracted: 0xFFFF becomes -1.
TEST(HexToSignedWord, WrapsAboveSevenFFF) {
    const std::pair<const char*, int16_t> cases[] = {
        {"8000", -32768}, {"FFFF", -1}, {"7FFF", 32767}, {"0", 0}, {"378", 888}, {"1FFFF", -1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(HexToSignedWord(text), value) << text;
}

TEST(HexConversions, RoundTripEverySixteenBitWord) {
    // The counter is wider than a word; a sixteen-bit one could never pass 0xFFFF and end the
    // loop.
    for (int32_t w = 0; w <= 0xFFFF; ++w) {
        const std::string text = WordToHex(w);
        ASSERT_EQ(HexToWord(text), w) << text;
        ASSERT_EQ(HexToSignedWord(text), static_cast<int16_t>(w)) << text;
    }
}

}  // namespace
}  // namespace kyrin
