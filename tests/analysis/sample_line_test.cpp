#include "analysis/sample_line.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace kyrin {
namespace {

TEST(SampleLine, NumbersOfGeneralDecimalTextAreReadExactly) {
    struct Case {
        std::string text;
        double value;
        bool whole;
    };
    const Case cases[] = {
        {"25", 25, true},
        {"-3", -3, true},
        {"0", 0, true},
        {"5.047911", 5.047911, false},
        {"-0.1499886", -0.1499886, false},
        {"0.000806", 0.000806, false},
        {"1E-05", 1e-5, false},
        {"-1.234568E+07", -1.234568e7, false},
        {"3.402823E+38", 3.402823e38, false},  // beyond the exact range: the library parses it
        {"12345678901234567890123", 1.2345678901234568e22, true},  // more digits than a mantissa holds
        {"0.1234567890123456789012", 0.1234567890123456789012, false},
    };
    for (const Case& c : cases) {
        double value = 0;
        bool whole = true;
        const char* end = ParseDecimal(c.text.data(), c.text.data() + c.text.size(), false, value, whole);
        ASSERT_EQ(end, c.text.data() + c.text.size()) << c.text;
        EXPECT_EQ(value, c.value) << c.text;  // the double nearest to the text, as from_chars gives it
        EXPECT_EQ(whole, c.whole) << c.text;
    }
    double value = 0;
    bool whole = true;
    const std::string comma = "5,047911";
    EXPECT_EQ(ParseDecimal(comma.data(), comma.data() + comma.size(), true, value, whole), comma.data() + 8);
    EXPECT_EQ(value, 5.047911);
    EXPECT_EQ(ParseDecimal(comma.data(), comma.data() + comma.size(), false, value, whole), comma.data() + 1);
    for (const std::string bad : {"", "-", "E5", "1E", "1E+", "x"})
        EXPECT_EQ(ParseDecimal(bad.data(), bad.data() + bad.size(), false, value, whole), nullptr) << bad;
}

TEST(SampleLine, ParsesLinesAsTheRunWritesThemAndNothingElse) {
    std::array<SampleField, 2> f;
    bool whole = true;
    EXPECT_TRUE(ParseSampleLine("1,1,5.047911,0,-0.1499886,", ',', f, whole));
    EXPECT_TRUE(f[0].fresh);
    EXPECT_EQ(f[0].value, 5.047911);
    EXPECT_FALSE(f[1].fresh);
    EXPECT_EQ(f[1].value, -0.1499886);
    EXPECT_FALSE(whole);
    whole = true;
    EXPECT_TRUE(ParseSampleLine("12\t0\t5,047911\t1\t409", '\t', f, whole));  // no last separator
    EXPECT_EQ(f[0].value, 5.047911);
    EXPECT_EQ(f[1].value, 409.0f);
    // Anything else is for the careful reader to accept or explain.
    for (const char* line : {"1,1,5,0,3,0,", "1,1,5,0,", "1,1,5,0,3,x", "1,2,5,0,3,", "1, 1,5,0,3,",
                             "1,1,5,0,,", "a,1,5,0,3,", "", "1,1,5.0.1,0,3,"})
        EXPECT_FALSE(ParseSampleLine(line, ',', f, whole)) << line;
}

}  // namespace
}  // namespace kyrin
