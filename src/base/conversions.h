#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kyrin {

/// A register word for display: "0x" and exactly four upper-case hexadecimal digits, taken
/// from the low 16 bits of the value's two's-complement form (-100 gives "0xFF9C").
std::string WordToHex(int32_t value);

/// Hexadecimal text read as an unsigned 16-bit value (0 to 65535). Every character that is not
/// a hexadecimal digit counts as a 0 digit in its place ("0x1F" is 31, "1G" is 16); empty text
/// is 0. Text longer than four characters: only its last four characters are read, so the
/// result always fits the 16-bit fields the callers fill.
int32_t HexToWord(std::string_view text);

/// As HexToWord, read as a signed 16-bit value: above 0x7FFF the result is the value - 0x10000.
int16_t HexToSignedWord(std::string_view text);

}  // namespace kyrin
