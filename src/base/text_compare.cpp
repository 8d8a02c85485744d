/*
 * Compares two texts byte by byte, each byte lower-cased first; texts of different length are
 * never equal.
 */
#include "base/text_compare.h"

#include <algorithm>
#include <cctype>

namespace kyrin {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // std::tolower is undefined for negative values, which a plain char may hold above 0x7F.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace kyrin
