#pragma once

#include <string_view>

namespace kyrin {

/// True when `a` and `b` are the same text apart from the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kyrin
