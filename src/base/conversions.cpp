/*
 * Converts between 16-bit register words and their hexadecimal text, one digit per four bits.
 */
#include "base/conversions.h"

namespace kyrin {
namespace {

int32_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

std::string WordToHex(int32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto word = static_cast<uint32_t>(value) & 0xFFFFu;
    std::string text = "0x0000";
    // Fills from the right: the lowest four bits go to position 5, the highest to position 2,
    // after the "0x".
    for (int i = 0; i < 4; ++i) text[5 - i] = digits[(word >> (4 * i)) & 0xFu];
    return text;
}

int32_t HexToWord(std::string_view text) {
    if (text.size() > 4) text.remove_prefix(text.size() - 4);
    int32_t result = 0;
    for (char c : text) result = result * 16 + HexDigitValue(c);
    return result;
}

int16_t HexToSignedWord(std::string_view text) {
    const int32_t r = HexToWord(text);
    // 0xFF9C is 65436, and less 65536 that gives -100.
    return static_cast<int16_t>(r > 0x7FFF ? r - 0x10000 : r);
}

}  // namespace kyrin
