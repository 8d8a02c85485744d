#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kyrin {

/// The name of the file that holds the time stamps of the data file `dataFileName`:
/// "DATALOG_1.csv" gives "DATALOG_1.times.csv" (whatever the data file's extension).
std::string SampleTimesFileName(std::string_view dataFileName);

/// The first line of a time-stamp file, its CR LF included.
inline constexpr std::string_view SampleTimesHeading = "Sample,Seconds\r\n";
/// Appends the line of sample `number`, `seconds` after the file's first sample.
void AppendSampleTime(std::string& text, int64_t number, double seconds);

/// The text of a time-stamp file: a heading line "Sample,Seconds", then for each sample its
/// number (from 1, as in the data file) and the seconds since the first one, six decimals with
/// a decimal point; CR LF line ends, as the data files have.
std::string SampleTimesText(std::span<const double> stamps);

}  // namespace kyrin
