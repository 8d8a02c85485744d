/*
 * Turns what the user typed into values a run can use, and settles the names, format and folder of
 * its files. The correction functions work on the text of a box through one shared Check, while
 * CountFromEntry and DelayFromEntry turn text into numbers and apply their own limits, so they
 * also hold for text that was never corrected.
 */
#include "datalog/datalog_settings.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"

namespace kyrin {

bool AnyChannelSelected(const ChannelSelection& selection) {
    // Index 0 is skipped, as it stands for no channel; a tick there alone gives false.
    return std::any_of(selection.begin() + 1, selection.end(), [](bool ticked) { return ticked; });
}

std::vector<int16_t> ChannelRows(const ChannelSelection& channels) {
    std::vector<int16_t> rows;
    for (const DatalogChannel& c : DatalogChannels)
        if (channels[static_cast<size_t>(c.row)]) rows.push_back(c.row);
    return rows;
}

namespace {

// The three checks share one shape: default for a text that is not a number, then two bounds,
// each step seeing the text the one before it left.
struct EntryRule {
    const char* notANumber;
    double firstBound;
    bool firstIsUpper;
    const char* firstText;
    double secondBound;
    bool secondIsUpper;
    const char* secondText;
};

bool Beyond(double value, double bound, bool upper) {
    return upper ? value > bound : value < bound;
}

// Samples per file show the steps: "abc" becomes "1000", "0" becomes "1" and "3000000000" becomes
// "2147483647". An accepted text is left exactly as typed. The default and bound texts lie within
// the limits themselves, so a replaced text is not moved again by a later step.
std::optional<std::string> Check(std::string_view original, char decimalSeparator, const EntryRule& rule) {
    std::string text(original);
    if (!IsNumber(text, decimalSeparator)) text = rule.notANumber;
    if (Beyond(LeadingNumber(text), rule.firstBound, rule.firstIsUpper)) text = rule.firstText;
    if (Beyond(LeadingNumber(text), rule.secondBound, rule.secondIsUpper)) text = rule.secondText;
    if (text == original) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> SampleDelayCorrection(std::string_view text, char decimalSeparator) {
    return Check(text, decimalSeparator, {DefaultSampleDelayText, 32000, true, "32000", 0, false, "0"});
}

std::optional<std::string> SamplesPerFileCorrection(std::string_view text, char decimalSeparator) {
    return Check(text, decimalSeparator,
                 {DefaultSamplesPerFileText, 1, false, "1", 2147483647.0, true, "2147483647"});
}

std::optional<std::string> FilesPerSessionCorrection(std::string_view text, char decimalSeparator) {
    return Check(text, decimalSeparator,
                 {DefaultFilesPerSessionText, 1, false, "1", 2000000000.0, true, "2000000000"});
}

DatalogFormat DatalogFormatFor(Locale& locale) {
    const std::string sample = locale.GeneralNumberText(1.2);
    DatalogFormat format;
    // The size test guards the index. "1,2" selects tabs, since a comma would then be both decimal
    // mark and field separator.
    if (sample.size() > 1 && sample[1] == ',') {
        format.separator = '\t';
        format.extension = ".txt";
    }
    format.decimalSeparator = locale.DecimalSeparator();
    return format;
}

int64_t CountFromEntry(std::string_view text, int64_t max) {
    const double n = std::floor(LeadingNumber(text));
    // Written as a negation so that NaN also gives 1; 0.4 is floored to 0 and gives 1 as well.
    if (!(n >= 1.0)) return 1;
    // Must precede the cast, because converting a double beyond the int64_t range is undefined.
    if (n >= static_cast<double>(max)) return max;
    return static_cast<int64_t>(n);
}

float DelayFromEntry(std::string_view text) {
    // Clamped while still a double, so narrowing to float only meets values from 0 to 32000.
    return static_cast<float>(std::clamp(LeadingNumber(text), 0.0, static_cast<double>(MaxSampleDelayMs)));
}

std::string DatalogFileName(std::string_view stem, int64_t file, const DatalogFormat& format) {
    std::string name(stem);
    name += '_';
    name += std::to_string(file);
    name += format.extension;
    return name;
}

std::optional<std::string> StemProblem(std::string_view stem) {
    if (stem.empty()) return "the file name is empty";
    for (const char c : stem) {
        // Where char is signed, bytes from 0x80 up, as in UTF-8 names, would be negative and pass
        // for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "a file name cannot hold control characters";
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            return std::string("a file name cannot hold \"") + c + "\"";
    }
    return std::nullopt;
}

std::filesystem::path ChooseDatalogDirectory(const std::filesystem::path& programDirectory,
                                             const std::filesystem::path& currentDirectory,
                                             bool programDirectoryWritable) {
    return programDirectoryWritable ? programDirectory : currentDirectory;
}

}  // namespace kyrin
