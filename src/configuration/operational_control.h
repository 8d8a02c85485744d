#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "configuration/register_update.h"

namespace kyrin {

class RegisterTable;

// Sample period (SMPL_PRD): bit 7 picks the time base, bits 6..0 count Ns; the period is the
// time base times (Ns + 1).
inline constexpr double ShortTimeBaseMs = 0.61035;
inline constexpr double LongTimeBaseMs = 18.921;
inline constexpr double LowestRateSps = 0.4129;
inline constexpr double HighestRateSps = 819.2;
/// Rates below this need the long time base.
inline constexpr double LongTimeBaseBelowSps = 52.851359;
inline constexpr const char* RateDefaultText = "819.202";
inline constexpr float SampleRateWaitMs = 10.0f;

// Range and filter (SENS_AVG): bits 10..8 hold the range code, bits 2..0 the filter exponent.
inline constexpr int RangeCode75 = 1;
inline constexpr int RangeCode150 = 2;
inline constexpr int RangeCode300 = 4;
inline constexpr double FewestTaps = 1;
inline constexpr double MostTaps = 64;

inline constexpr float FlashWaitMs = 200.0f;

/// A checked entry: the text the box must show from now on (nothing: it keeps what was typed)
/// and the number the update goes on with.
struct CheckedEntry {
    std::optional<std::string> newText;
    double value = 0.0;
};

/// Samples per second for a SMPL_PRD word (word 0, as an absent sensor reads, gives 1638.404).
double RateFromWord(int32_t smplPrd);
/// The rate of a SMPL_PRD word as shown: "##0.0##" (819.202, 102.4, 0.413).
std::string RateText(int32_t smplPrd, char decimalSeparator);

/// A requested rate: a text that is not a number becomes "819.202" and is taken as 819.202;
/// a number stands as typed (the clamps of SmplPrdWord do not rewrite the box).
CheckedEntry CheckRateEntry(std::string_view text, char decimalSeparator);
/// The SMPL_PRD word for a requested rate: clamped to 0.4129..819.2, the long time base below
/// 52.851359, then the count Ns nearest the period (a half to even), at least 1.
int32_t SmplPrdWord(double rateSps);

/// The range code (1, 2 or 4) a SENS_AVG word holds; nothing for any other code.
std::optional<int> RangeCodeFromWord(int32_t sensAvg);
/// The filter taps a SENS_AVG word holds: 2 to the power of bits 2..0.
int TapsFromWord(int32_t sensAvg);

/// A taps entry, always rewritten: a text that is not a number becomes "0", then a number above
/// 64 becomes "64" and one below 1 becomes "1", and what remains is rounded to a whole number
/// (a half to even).
CheckedEntry CheckTapsEntry(std::string_view text, char decimalSeparator);
/// The SENS_AVG word for a range code and a tap count as CheckTapsEntry leaves it (1 to 64): the
/// exponent nearest log2(taps) (3 taps give 2, 6 give 3) plus the code times 256.
int32_t SensAvgWord(int rangeCode, double taps);

/// Writes the word for `rateSps` to SMPL_PRD, waits 10 ms and returns the word read back.
int32_t UpdateSampleRate(const RegisterUpdate& update, double rateSps);
/// Writes SENS_AVG for the range and taps, returns the word read back, and reads SENS_AVG once
/// more, as the main window's rescaling does; the gyroscope outputs follow the range read.
int32_t UpdateRangeAndTaps(const RegisterUpdate& update, int rangeCode, double taps);

}  // namespace kyrin
