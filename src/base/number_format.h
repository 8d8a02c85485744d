#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyrin {

/// Rounds to the nearest whole number, a half going to the even neighbour (2.5 gives 2, 3.5
/// gives 4, -2.5 gives -2). NaN and infinities come back unchanged.
double RoundHalfEven(double value);

/// Number entry: the decimal number at the start of `text`, with a period as the decimal
/// point. Leading blanks and tabs are skipped; then an optional sign, digits with at most one
/// period, and an optional exponent ("e" or "E", optional sign, digits). Whatever follows is
/// ignored ("12abc" is 12, "1.5e3x" is 1500); 0 when the text does not begin with a number.
/// A magnitude beyond the double range gives the largest finite double of that sign, one too
/// small for it gives 0, so the result is always finite.
double LeadingNumber(std::string_view text);

/// True when `text` as a whole is a number: surrounding blanks allowed, an optional sign,
/// digits with at most one decimal separator (`decimalSeparator`, or a period, which number
/// entry reads), an optional exponent, and a finite value. Empty text, a lone sign, a word or
/// trailing characters are not numbers. No thousands separators.
bool IsNumber(std::string_view text, char decimalSeparator);

/// The value of a text box entry that is a number as a whole (IsNumber), read with a period or
/// `decimalSeparator` as the point; nothing for any other text. Entry checks and the values
/// used afterwards both go through this, so what a check accepts is what is used.
std::optional<double> EntryNumber(std::string_view text, char decimalSeparator);

/// A number as plain text: up to 15 significant digits, no trailing zeros, `decimalSeparator`
/// as the point, the exponent form ("1E+20") only where fixed notation cannot hold it; "0" for
/// either zero, "NaN", "Inf", "-Inf" for the rest.
std::string PlainNumberText(double value, char decimalSeparator);

/// General decimal text of a single-precision number: at most seven significant digits, no
/// trailing zeros, no separator for whole numbers, `decimalSeparator` as the separator, "0"
/// before it below 1, "-" for negatives, no grouping. Fixed notation is used for decimal
/// exponents -4 to 6 (0.0001 to 9999999); beyond that the exponent form with a signed
/// two-digit exponent, such as 1E-05 or 1.234568E+07. -0 gives "0".
std::string GeneralDecimalText(float value, char decimalSeparator);

/// A number in a display pattern of '0' and '#' digit places around an optional '.':
/// a '0' before the point is a digit always shown, after the point '0' places are always shown
/// and '#' places only when not trailing zeros ("##0.0##": at least one digit before the point,
/// one to three after it). Used with "0.00", "##0.0", "##0.0##", "0.0####", "#0.000",
/// "0.0######" and "0.0000". The value is rounded once, from its exact binary value, to the
/// pattern's last place with a half going to the even neighbour, as everywhere in the program.
/// No grouping; "-" only when the shown number is not zero; `decimalSeparator` replaces the
/// point. NaN and infinities are written "NaN", "Inf", "-Inf".
std::string FormatNumber(double value, std::string_view pattern, char decimalSeparator);

/// A number in fixed notation with exactly `decimals` places (0 to 60), a period as the point,
/// rounded once from its exact binary value, a half going to the even neighbour, the sign kept
/// ("-0.00" for -0.001 with two places); "nan", "inf" and "-inf" for the rest. For output that is
/// not localised: report lines, progress lines, messages.
std::string FixedText(double value, int decimals);

/// Upper-case hexadecimal digits of a 16-bit word, no leading zeros, no prefix ("3E00", "0").
/// A negative 16-bit value shows as its four digits.
std::string HexDigits(uint16_t value);

}  // namespace kyrin
