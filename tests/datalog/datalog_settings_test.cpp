/*
 * Checks how typed text becomes valid settings, how the locale picks the file format, and which
 * stems may form a file name. The correction functions look at the text and answer with a
 * replacement, or with nothing if it may stay. The entry functions turn text into the number used
 * and apply the limits themselves, so they also cope with text that was not corrected.
 */
#include "datalog/datalog_settings.h"

#include <gtest/gtest.h>

#include "datalog/datalog_fakes.h"

namespace kyrin {
namespace {

using Correction = std::optional<std::string> (*)(std::string_view, char);

TEST(DatalogEntryChecks, ReplaceWhatIsNotANumberOrOutOfRange) {
    struct Case {
        const char* box;
        Correction check;
        const char* typed;
        char decimal;
        std::optional<std::string> expected;
    };
    // Text that is not a complete number gets the box's default: 1000 samples, a delay of 0, or 1
    // file. A number outside the range gets the nearest limit, so 0.5 samples becomes 1 and a
    // delay of 40000 becomes 32000. Fractions inside the range stay as typed.
    const Case cases[] = {
        {"samples", SamplesPerFileCorrection, "", '.', "1000"},
        {"samples", SamplesPerFileCorrection, "-", '.', "1000"},
        {"samples", SamplesPerFileCorrection, "word", '.', "1000"},
        {"samples", SamplesPerFileCorrection, "0", '.', "1"},
        {"samples", SamplesPerFileCorrection, "0.5", '.', "1"},
        {"samples", SamplesPerFileCorrection, "1e12", '.', "2147483647"},
        {"samples", SamplesPerFileCorrection, "2147483647", '.', std::nullopt},
        {"samples", SamplesPerFileCorrection, "2.5", '.', std::nullopt},
        {"samples", SamplesPerFileCorrection, "1e3", '.', std::nullopt},
        {"samples", SamplesPerFileCorrection, "1e", '.', "1000"},
        {"delay", SampleDelayCorrection, "", '.', "0"},
        {"delay", SampleDelayCorrection, "4000", '.', std::nullopt},
        {"delay", SampleDelayCorrection, "40000", '.', "32000"},
        {"delay", SampleDelayCorrection, "-5", '.', "0"},
        {"delay", SampleDelayCorrection, "2.5", '.', std::nullopt},
        {"delay", SampleDelayCorrection, "2,5", ',', std::nullopt},  // a number in a decimal-comma locale
        {"delay", SampleDelayCorrection, "2,5", '.', "0"},
        {"files", FilesPerSessionCorrection, "", '.', "1"},
        {"files", FilesPerSessionCorrection, "0", '.', "1"},
        {"files", FilesPerSessionCorrection, "3e9", '.', "2000000000"},
        {"files", FilesPerSessionCorrection, "2000000000", '.', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " \"" + c.typed + "\"");
        const auto corrected = c.check(c.typed, c.decimal);
        EXPECT_EQ(corrected, c.expected);
        // The replacement raises the check again, which then passes.
        if (corrected) {
            // A replacement that failed its own check would be replaced again and again.
            EXPECT_EQ(c.check(*corrected, c.decimal), std::nullopt);
        }
    }
}

TEST(DatalogEntries, CountsRunFromOneWhileNotExceedingTheNumber) {
    // Counting 1, 2 and stopping because 3 exceeds 2.5 gives 2.
    EXPECT_EQ(CountFromEntry("2.5", MaxSamplesPerFile), 2);
    EXPECT_EQ(CountFromEntry("1e3", MaxSamplesPerFile), 1000);
    EXPECT_EQ(CountFromEntry("1e12", MaxSamplesPerFile), MaxSamplesPerFile);
    EXPECT_EQ(CountFromEntry("3e9", MaxFilesPerSession), MaxFilesPerSession);
    EXPECT_EQ(CountFromEntry("", MaxFilesPerSession), 1);
    EXPECT_FLOAT_EQ(DelayFromEntry("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(DelayFromEntry("-5"), 0.0f);
}

TEST(DatalogFormat, DecimalCommaLocaleGetsTabSeparatedTextFiles) {
    test::FixedLocale point('.');
    test::FixedLocale comma(',');
    const DatalogFormat csv = DatalogFormatFor(point);
    const DatalogFormat txt = DatalogFormatFor(comma);
    EXPECT_EQ(csv.separator, ',');
    EXPECT_EQ(csv.extension, ".csv");
    EXPECT_EQ(csv.decimalSeparator, '.');
    // A comma cannot both separate columns and mark decimals: 5,047911 would split into two cells.
    EXPECT_EQ(txt.separator, '\t');
    EXPECT_EQ(txt.extension, ".txt");
    EXPECT_EQ(txt.decimalSeparator, ',');
    EXPECT_EQ(DatalogFileName("DATALOG", 12, txt), "DATALOG_12.txt");
}

TEST(DatalogStem, RefusesWhatAFileNameCannotHoldHereOrElsewhere) {
    // The two escaped bytes are one UTF-8 letter. Where char is signed they are negative, so a
    // test for control characters must not catch them.
    for (const char* good : {"DATALOG", "run 2", "Messung-\xC3\xBC", "a.b"})
        EXPECT_TRUE(IsUsableStem(good)) << good;
    // Several of these are legal in a Linux file name but not on Windows.
    for (const char* bad :
         {"", "../up", "sub/dir", "a\\b", "c:", "x*", "why?", "q\"", "<", ">", "a|b", "tab\t"})
        EXPECT_FALSE(IsUsableStem(bad)) << bad;
}

}  // namespace
}  // namespace kyrin
