/*
 * Reads decimal numbers from text and writes them back, with the decimal separator supplied by the
 * caller, not by the locale. Reading funnels through ScanNumber, which reports the value and where
 * it ended: LeadingNumber ignores what follows, IsNumber insists that nothing does, and
 * EntryNumber uses the second as a gate before the first. Decimal output comes from std::to_chars
 * in a stack buffer, so a value is rounded once; separator, padding and sign are then settled on
 * the finished digits. No state is kept between calls.
 */
#include "base/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

namespace kyrin {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Beyond this an exponent changes nothing: every double has already over- or underflowed.
constexpr int64_t ExponentLimit = 1'000'000'000;

struct ScannedNumber {
    bool found = false;  // at least one mantissa digit
    // Set for a magnitude too large for a double, with `value` then the largest finite one of that
    // sign. Underflow is not flagged: "1e-400" scans as a plain 0.
    bool overflow = false;
    double value = 0.0;
    size_t end = 0;  // one past the last character that belongs to the number
};

// Reads [sign] digits [separator digits] [exponent] from `start`; `separatorA` and
// `separatorB` are the characters taken as the decimal separator.
ScannedNumber ScanNumber(std::string_view text, size_t start, char separatorA, char separatorB) {
    ScannedNumber out;
    size_t i = start;
    const size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t intStart = i;
    while (i < n && IsDigit(text[i])) ++i;
    const std::string_view intDigits = text.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < n && (text[i] == separatorA || text[i] == separatorB)) {
        const size_t fracStart = ++i;
        while (i < n && IsDigit(text[i])) ++i;
        fracDigits = text.substr(fracStart, i - fracStart);
    }
    // Digits on one side of the separator are enough, so "5." and ".5" are numbers, while "." and
    // "+" are not.
    if (intDigits.empty() && fracDigits.empty()) return out;
    out.found = true;

    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        // The exponent is consumed only once a digit follows; otherwise `i` stays on the "e", so
        // "12e+" reads as 12 with "e+" left over.
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j])) {
                // Capping at every digit keeps the product within 64 bits however long the
                // exponent is.
                exponent = std::min(exponent * 10 + (text[j] - '0'), ExponentLimit);
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }
    out.end = i;

    // std::from_chars takes only a period and no leading plus, so the parts are put together
    // afresh: ",5e+2" with a comma as separator becomes "0.5e2".
    std::string normal;
    normal.reserve(intDigits.size() + fracDigits.size() + 16);
    normal.append(intDigits.empty() ? std::string_view("0") : intDigits);
    normal.push_back('.');
    normal.append(fracDigits);
    normal.push_back('e');
    normal.append(std::to_string(exponent));

    double magnitude = 0.0;
    const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Over- or underflow: place the first significant digit to tell which.
        const size_t firstInt = intDigits.find_first_not_of('0');
        // The power of ten of the first non-zero digit: 2 for "123", -3 for "0.001". With the
        // exponent added, "0.001e400" gives 397, an overflow. All zeros give -ExponentLimit, which
        // no capped exponent can lift above 0.
        int64_t place = 0;
        if (firstInt != std::string_view::npos) {
            place = static_cast<int64_t>(intDigits.size() - firstInt) - 1;
        } else {
            const size_t firstFrac = fracDigits.find_first_not_of('0');
            place =
                firstFrac == std::string_view::npos ? -ExponentLimit : -static_cast<int64_t>(firstFrac) - 1;
        }
        out.overflow = place + exponent > 0;
        magnitude = out.overflow ? std::numeric_limits<double>::max() : 0.0;
    } else if (ec != std::errc()) {
        magnitude = 0.0;
    }
    out.value = negative ? -magnitude : magnitude;
    return out;
}

std::string NonFiniteText(double value) {
    // NaN must be tested first: it compares false with 0 and would come out as "-Inf".
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Inf" : "-Inf";
}

// `value` rounded to `digits` significant digits, no trailing zeros, the exponent form ("1E-05")
// only where fixed notation cannot hold it; "0" for either zero, "NaN", "Inf", "-Inf" otherwise.
std::string SignificantDigitsText(double value, int digits, char decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0.0) return "0";  // never "-0"
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == 'e') c = 'E';
        if (c == '.') c = decimalSeparator;
    }
    return text;
}

}  // namespace

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    const double fraction = value - below;  // exact: both lie within one binade step
    if (fraction > 0.5) return below + 1.0;
    if (fraction < 0.5) return below;
    // A tie goes to the even neighbour. -2.5 has the floor -3, whose fmod is -1 and not 1, hence
    // the comparison with zero; the result is -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

double LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const ScannedNumber number = ScanNumber(text, i, '.', '.');
    return number.found ? number.value : 0.0;
}

bool IsNumber(std::string_view text, char decimalSeparator) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    // Leading blanks are skipped by index, not cut off, so `number.end` and `last` count from the
    // same place. Overflow is refused here, though LeadingNumber accepts the same text with a
    // limited value.
    const ScannedNumber number = ScanNumber(text.substr(0, last), first, decimalSeparator, '.');
    return number.found && number.end == last && !number.overflow;
}

std::string GeneralDecimalText(float value, char decimalSeparator) {
    // A float widens to double exactly, so rounding the double to 7 digits rounds the float.
    return SignificantDigitsText(value, 7, decimalSeparator);
}

std::string FormatNumber(double value, std::string_view pattern, char decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    const size_t point = pattern.find('.');
    const std::string_view intPattern = pattern.substr(0, point);
    const std::string_view fracPattern =
        point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    const auto minInt = static_cast<size_t>(std::count(intPattern.begin(), intPattern.end(), '0'));
    const auto minFrac = static_cast<size_t>(std::count(fracPattern.begin(), fracPattern.end(), '0'));
    // The digits are made to `maxFrac` places and trimmed back no further than `minFrac`.
    // "##0.0##" gives 3 and 1, so 1.25 goes from "1.250" to "1.25", and 2 from "2.000" to "2.0".
    const int maxFrac = static_cast<int>(std::min<size_t>(
        minFrac + static_cast<size_t>(std::count(fracPattern.begin(), fracPattern.end(), '#')), 60));

    // Wide enough for the largest double in fixed notation with every fraction place.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, maxFrac);
    const std::string_view digits(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t dot = digits.find('.');
    std::string_view whole = digits.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);

    while (fraction.size() > minFrac && fraction.back() == '0') fraction.remove_suffix(1);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    // The zero before the point was stripped above, so the pattern alone decides on it: 0.5 is
    // "0.50" in "0.00" but ".50" in "#.00".
    const size_t padding = whole.size() < minInt ? minInt - whole.size() : 0;
    // Judged on the rounded digits, not on `value`: -0.001 in "0.00" has only zeros left and is
    // written without a minus.
    const bool shownZero = whole.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
    // A pattern without '0' places, such as "#.##", would otherwise turn zero into empty text.
    if (shownZero && padding == 0 && fraction.empty()) return std::string("0");

    std::string text;
    text.reserve(1 + padding + whole.size() + 1 + fraction.size());
    if (value < 0 && !shownZero) text.push_back('-');
    text.append(padding, '0');
    text.append(whole);
    if (!fraction.empty()) {
        text.push_back(decimalSeparator);
        text.append(fraction);
    }
    return text;
}

std::string FixedText(double value, int decimals) {
    // Wide enough for the largest double in fixed notation with every place allowed.
    char buffer[400];
    // The clamp keeps the result within the buffer: a sign, 309 digits, the point and 60 places
    // make 371 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, 60));
    return std::string(buffer, result.ptr);
}

std::optional<double> EntryNumber(std::string_view text, char decimalSeparator) {
    if (!IsNumber(text, decimalSeparator)) return std::nullopt;
    std::string periods(text);
    // IsNumber has allowed at most one separator, so this cannot produce a second period: "1,5"
    // becomes "1.5".
    std::replace(periods.begin(), periods.end(), decimalSeparator, '.');
    return LeadingNumber(periods);
}

std::string PlainNumberText(double value, char decimalSeparator) {
    return SignificantDigitsText(value, 15, decimalSeparator);
}

std::string HexDigits(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", unsigned{value});
    return text;
}

}  // namespace kyrin
