#pragma once

#include <cstdint>
#include <ostream>

namespace kyrin {
class Context;
}

namespace kyrin::cli {

constexpr char Separator = '.';  // scripts read numbers with a decimal point whatever the locale

/// The register `row` as last read, one tab-separated line: label, value, scaled value, word in
/// hex, new-data flag (0 or 1).
void PrintRead(std::ostream& out, const Context& ctx, int16_t row);

}  // namespace kyrin::cli
