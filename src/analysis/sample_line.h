#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kyrin {

/// A number of general decimal text (an optional sign, digits with at most one decimal
/// separator, an optional exponent such as E-05) at the start of [p, end): a period is the
/// decimal separator, and a comma too when `commaDecimal`. Returns where the number ends, or
/// null when none begins at p. `whole` is cleared for a number written with a separator or an
/// exponent.
const char* ParseDecimal(const char* p, const char* end, bool commaDecimal, double& value, bool& whole);

struct SampleField {
    bool fresh = false;
    double value = 0.0;
};

/// A sample line as the datalog run writes it, parsed in one pass: a whole sample number, then
/// for each of `fields` a flag 0 or 1 and a number, each field followed by `separator` (the
/// last one's optional). False, with `fields` partly filled, for any other line: the caller then
/// looks closer to say what is wrong with it.
/// `number`, when given, gets the sample number (0 when it has more digits than it holds).
bool ParseSampleLine(std::string_view line, char separator, std::span<SampleField> fields, bool& whole,
                     int64_t* number = nullptr);

}  // namespace kyrin
