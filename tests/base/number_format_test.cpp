/*
 * Tables of inputs and expected results for rounding, reading and writing decimal numbers.
 * LeadingNumber takes what it can from the front of a text, while IsNumber and EntryNumber judge
 * the text as a whole. GeneralDecimalText, FormatNumber and FixedText go the other way and differ
 * in digits, separator, and how they show a negative value that rounds to zero. Ties, signed zero
 * and the ends of the double range get cases of their own.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace kyrin {
namespace {

// 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor would
// give 1 instead of 0. 4503599627370495.5 lies just under 2^52, from where doubles have no
// fraction left. Since -0.0 equals 0.0, the sign of a zero result is not tested.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, -0.0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {-2.5001, -3},
        {7, 7},
        {0.49999999999999994, 0},
        {4503599627370495.5, 4503599627370496.0},
        {1e300, 1e300},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
    // NaN is unequal even to itself, so the table's EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
    EXPECT_EQ(RoundHalfEven(INFINITY), INFINITY);
}

// Reading stops at the first character that cannot continue the number, and a text with no number
// at its start gives 0. An exponent without digits is left out: "2e+" is 2. A comma ends the
// number, so "1,5" is 1.
TEST(LeadingNumber, ReadsTheLeadingDecimalNumberWithAPeriod) {
    const std::pair<const char*, double> cases[] = {
        {"", 0},       {"abc", 0},        {"12", 12},  {"  12", 12}, {"\t-3.5", -3.5},     {"+7", 7},
        {"12abc", 12}, {"1.5.3", 1.5},    {".5", 0.5}, {"5.", 5},    {"-.25", -0.25},      {"1,5", 1},
        {"1e3", 1000}, {"1.5E-2", 0.015}, {"2e", 2},   {"2e+", 2},   {"3e2x", 300},        {"-", 0},
        {"+", 0},      {".", 0},          {"- 3", 0},  {"0x1F", 0},  {"819.202", 819.202}, {"1 2", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << '"' << text << '"';
}

// Too large becomes the largest finite double with its sign, too small becomes 0. Digits and
// exponent count together: a 1 with 400 zeros and e-400 is 1, though the digits alone would
// overflow. Leading zeros do not use up any range.
TEST(LeadingNumber, StaysFiniteOnHugeAndTinyInput) {
    EXPECT_EQ(LeadingNumber("1e400"), DBL_MAX);
    EXPECT_EQ(LeadingNumber("-1e99999999999999999999999"), -DBL_MAX);
    EXPECT_EQ(LeadingNumber("1e-400"), 0.0);
    EXPECT_EQ(LeadingNumber("0.0001e-99999999999999999"), 0.0);
    EXPECT_EQ(LeadingNumber(std::string(500, '9')), DBL_MAX);
    EXPECT_EQ(LeadingNumber("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber(std::string(5000, '0') + "42"), 42.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("1" + std::string(400, '0') + "e-400"), 1.0);
}

// Blanks around the number are allowed, inside it they are not. With a comma as separator a period
// is accepted as well, but not both in one text. "1e400" is refused here, where LeadingNumber
// clamps it.
TEST(IsNumber, AcceptsWholeNumbersInTheLocale) {
    struct Case {
        const char* text;
        char separator;
        bool number;
    };
    const Case cases[] = {
        {"12", '.', true},   {" -3.5 ", '.', true}, {"+0", '.', true},     {".5", '.', true},
        {"5.", '.', true},   {"1e3", '.', true},    {"1.5E-2", '.', true}, {"1,5", ',', true},
        {"1.5", ',', true},  {"-0,25", ',', true},  {"", '.', false},      {"   ", '.', false},
        {"-", '.', false},   {"+", '.', false},     {"abc", '.', false},   {"12abc", '.', false},
        {"1,5", '.', false}, {"1.2.3", '.', false}, {"1,2.3", ',', false}, {".", '.', false},
        {"1e", '.', false},  {"e5", '.', false},    {"- 3", '.', false},   {"1 000", '.', false},
        {"inf", '.', false}, {"nan", '.', false},   {"1e400", '.', false}, {"0x10", '.', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumber(c.text, c.separator), c.number) << '"' << c.text << "\" with " << c.separator;
    }
}

// The exponent form starts where seven digits no longer hold the whole part, and below 0.0001:
// 9999999 stays plain, 10000000 becomes 1E+07, 0.00001 becomes 1E-05. 12345678 is rounded to seven
// digits, 1.234568E+07. Negative zero loses its sign.
TEST(GeneralDecimalText, SevenSignificantDigitsExponentOnlyWhereNeeded) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {25.0f, "25"},
        {-0.1499886f, "-0.1499886"},
        {5.047911f, "5.047911"},
        {0.5f, "0.5"},
        {1234567.0f, "1234567"},
        {9999999.0f, "9999999"},
        {10000000.0f, "1E+07"},
        {12345678.0f, "1.234568E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {-0.000015f, "-1.5E-05"},
        {43200.5f, "43200.5"},
        {86399.99f, "86399.99"},
        {1.0f / 3.0f, "0.3333333"},
        {3e38f, "3E+38"},
        {1e-45f, "1.401298E-45"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(GeneralDecimalText(value, '.'), text) << value;
    EXPECT_EQ(GeneralDecimalText(-0.1499886f, ','), "-0,1499886");
    EXPECT_EQ(GeneralDecimalText(0.000015f, ','), "1,5E-05");
    EXPECT_EQ(GeneralDecimalText(25.0f, ','), "25");
}

// A 0 in the pattern is a place that is shown regardless, a # after the point one that is dropped
// when it would end the text in zeros. With "0.0####", 5 gives 5.0, and 0.0499962 rounds at five
// places to 0.05000 and shows as 0.05. A negative value that rounds to zero loses its minus:
// -0.001 gives 0.00.
TEST(FormatNumber, DisplayPatternsWithPointAndComma) {
    struct Case {
        double value;
        const char* pattern;
        const char* point;
        const char* comma;
    };
    const Case cases[] = {
        {5.047911, "0.00", "5.05", "5,05"},
        {-0.1499886, "0.00", "-0.15", "-0,15"},
        {0.0, "0.00", "0.00", "0,00"},
        {-0.001, "0.00", "0.00", "0,00"},
        {1234.5, "0.00", "1234.50", "1234,50"},
        {0.125, "0.00", "0.12", "0,12"},  // exact tie: to even
        {0.375, "0.00", "0.38", "0,38"},  // exact tie: to even
        {2.675, "0.00", "2.67", "2,67"},  // binary value lies below the half
        {0.0, "##0.0", "0.0", "0,0"},
        {12.34, "##0.0", "12.3", "12,3"},
        {1234.56, "##0.0", "1234.6", "1234,6"},
        {0.25, "##0.0", "0.2", "0,2"},
        {819.2019, "##0.0##", "819.202", "819,202"},
        {0.41289, "##0.0##", "0.413", "0,413"},
        {25.0, "##0.0##", "25.0", "25,0"},
        {1.5, "##0.0##", "1.5", "1,5"},
        {5.0, "0.0####", "5.0", "5,0"},
        {0.0499962, "0.0####", "0.05", "0,05"},
        {-0.1499886, "0.0####", "-0.14999", "-0,14999"},
        {-0.15, "#0.000", "-0.150", "-0,150"},
        {25.0, "#0.000", "25.000", "25,000"},
        {-219.1333, "#0.000", "-219.133", "-219,133"},
        {2.5 / 4095 * 1, "0.0######", "0.0006105", "0,0006105"},
        {2.5, "0.0######", "2.5", "2,5"},
        {1.23456789, "0.0######", "1.2345679", "1,2345679"},
        {-37.50912, "0.0000", "-37.5091", "-37,5091"},
        {37.490805, "0.0000", "37.4908", "37,4908"},
        {-0.00004, "0.0000", "0.0000", "0,0000"},
        {1e20, "0.00", "100000000000000000000.00", "100000000000000000000,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.pattern, '.'), c.point) << c.value << " in " << c.pattern;
        EXPECT_EQ(FormatNumber(c.value, c.pattern, ','), c.comma) << c.value << " in " << c.pattern;
    }
}

TEST(FormatNumber, ExtremeValuesDoNotBreakIt) {
    // One sign, 309 digits, then ".0": DBL_MAX is a whole number, so the optional places stay
    // empty.
    EXPECT_EQ(FormatNumber(-DBL_MAX, "0.0######", '.').size(), 1 + 309 + 2u);
    EXPECT_EQ(FormatNumber(DBL_MIN, "0.0000", '.'), "0.0000");
    EXPECT_EQ(FormatNumber(std::nan(""), "0.00", '.'), "NaN");
    EXPECT_EQ(FormatNumber(-INFINITY, "0.00", '.'), "-Inf");
}

// Unlike FormatNumber, the minus stays on a value rounded to zero: -0.001 gives -0.00. Ties go to
// even, so 29.5 and 30.5 both give 30, and with no decimals there is no point either.
TEST(FixedText, ExactlyTheGivenPlacesWithAPeriod) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {19.5912, 2, "19.59"},    {0.125, 2, "0.12"},
        {2.675, 2, "2.67"},       {-0.001, 2, "-0.00"},
        {29.5, 0, "30"},          {30.5, 0, "30"},
        {1.5, 6, "1.500000"},     {1.0 / 3, 4, "0.3333"},
        {-219.1333, 1, "-219.1"}, {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value;
    // One sign, 309 digits, then the point and six zeros.
    EXPECT_EQ(FixedText(-DBL_MAX, 6).size(), 1 + 309 + 7u);
    EXPECT_EQ(FixedText(-INFINITY, 2), "-inf");
}

// An empty optional keeps text that is no number apart from an entered 0. A period is taken with
// either separator, a comma only when it is the separator: "2,5" fails with a period.
TEST(EntryNumber, ReadsWholeNumbersOnly) {
    struct Case {
        const char* text;
        char sep;
        std::optional<double> value;
    };
    for (const Case& c :
         {Case{"5", '.', 5.0}, Case{" -3 ", '.', -3.0}, Case{"+2.5", '.', 2.5}, Case{"2,5", ',', 2.5},
          Case{"2.5", ',', 2.5}, Case{".5", '.', 0.5}, Case{"1e3", '.', 1000.0}, Case{"", '.', std::nullopt},
          Case{"-", '.', std::nullopt}, Case{"abc", '.', std::nullopt}, Case{"12abc", '.', std::nullopt},
          Case{"inf", '.', std::nullopt}, Case{"nan", '.', std::nullopt}, Case{"2,5", '.', std::nullopt},
          Case{"1.2.3", '.', std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EntryNumber(c.text, c.sep), c.value);
    }
}

}  // namespace
}  // namespace kyrin
