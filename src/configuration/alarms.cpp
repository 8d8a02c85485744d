/*
 * Converts between the alarm registers' words and the levels, averages and switches a user sees,
 * and carries out the register updates. A level is converted in both directions through the table
 * row of the alarm's source, so the source must be known first. ALM_CTRL holds the sources, rate
 * bits and indicator settings together, so each update reads it, replaces its own bits and writes
 * the word back.
 */
#include "configuration/alarms.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/conversions.h"
#include "base/number_format.h"

namespace kyrin {

namespace {

constexpr std::string_view LevelPattern = "#0.000";

const RegisterEntry& ConversionRow(const RegisterTable& table, std::optional<int> entry) {
    return *table.Row(AlarmConversionSource(entry).row);
}

}  // namespace

// A code outside the list becomes nullopt, for which AlarmConversionSource supplies
// UnlistedAlarmSource, so a level can still be converted.
std::optional<int> AlarmListEntry(int code) {
    if (code < 0 || code >= static_cast<int>(AlarmSources.size())) return std::nullopt;
    return code;
}

const AlarmSource& AlarmConversionSource(std::optional<int> entry) {
    if (!entry || !AlarmListEntry(*entry)) return UnlistedAlarmSource;
    return AlarmSources[static_cast<size_t>(*entry)];
}

int AlarmSourceCode(int32_t almCtrl, int alarm) {
    return (almCtrl & AlarmSourceMask(alarm)) >> (alarm == 0 ? 8 : 12);
}

// An empty source leaves its field alone. With 0x5312, no source1 and source2 = 4, the word
// becomes 0x4312.
int32_t WithAlarmSources(int32_t almCtrl, std::optional<int> source1, std::optional<int> source2) {
    int32_t word = almCtrl;
    if (source1) word = (word & ~AlarmSourceMask(0)) | (*source1 & 0x0F) << 8;
    if (source2) word = (word & 0x0FFF) | (*source2 & 0x0F) << 12;
    return word;
}

int32_t WithAlarmRate(int32_t almCtrl, int alarm, bool enabled) {
    const int32_t bit = AlarmRateBit(alarm);
    return (almCtrl & ~bit) | (enabled ? bit : 0);
}

// The old indicator bits are cleared first, so adding the new ones sets them without a carry into
// other fields.
int32_t WithAlarmIndicator(int32_t almCtrl, bool lineOne, bool high, bool enabled) {
    return (almCtrl & ~AlarmIndicatorMask) + (lineOne ? AlarmIndicatorLineOne : 0) +
           (high ? AlarmIndicatorHigh : 0) + (enabled ? AlarmIndicatorEnabled : 0);
}

// The lowest and highest count the level field can hold for this row: a signed 12-bit row gives
// -2048 to 2047, an unsigned one 0 to 4095.
AlarmLevelCounts AlarmFieldCounts(const RegisterEntry& row) {
    // The read takes the 14-bit field and then reads it at the row's width: a signed row of at
    // most 14 bits sign-extends; anything wider sees the field as a plain count.
    const int bits = std::min<int>(row.ReadLen, 14);
    if (row.TwosCompl && row.ReadLen <= 14) return {-(1 << (bits - 1)), (1 << (bits - 1)) - 1};
    return {0, (1 << bits) - 1};
}

// Only the level field is decoded; the mask keeps the comparison bit out of the value. The label
// shows the decoded field in hex, and the text is the scaled level to three decimals.
AlarmLevelShown ChangeAlarmBitstoLevel(const RegisterTable& table, std::optional<int> entry, int32_t magWord,
                                       char decimalSeparator) {
    const RegisterEntry& row = ConversionRow(table, entry);
    AlarmLevelShown shown;
    shown.field = DecodeRegisterWord(row, magWord & AlarmLevelField);
    shown.level = ScaleRegisterValue(row, shown.field);
    shown.text = FormatNumber(shown.level, LevelPattern, decimalSeparator);
    shown.label = WordToHex(shown.field);
    return shown;
}

// Limits the level twice: first to the source's own range in its units, then as a count to what
// the field can hold. The returned text is the entry as typed unless it was unreadable or had to
// be limited, so the caller can show what was really used.
AlarmLevelEntry AlarmLevelToCount(const RegisterTable& table, std::optional<int> entry, std::string_view text,
                                  char decimalSeparator) {
    const AlarmSource& source = AlarmConversionSource(entry);
    const RegisterEntry& row = *table.Row(source.row);

    // The level box shows the locale's separator, so number entry takes it beside the period.
    const std::optional<double> entered = EntryNumber(text, decimalSeparator);
    // Unreadable text counts as 0, which the source's limits may still move.
    AlarmLevelEntry out{entered ? std::string(text) : std::string("0"), 0};
    double level = entered.value_or(0.0);
    if (level < source.lowest || level > source.highest) {
        level = std::clamp(level, source.lowest, source.highest);
        out.text = PlainNumberText(level, '.');
    }

    // The inverse of the read conversion, so a level written reads back as itself (to the
    // nearest count). A scale of 0 (an unknown gyroscope range) makes every count read as the
    // offset; such a level is held at the field's end like any other beyond it.
    const double scale = row.RegScale;
    // With an offset of 20 and a scale of 0.5, a level of 23 gives (23 - 20) / 0.5 = 6. Exact
    // halves go to the even count.
    double count = RoundHalfEven((level - static_cast<double>(row.RegOffset)) / scale);
    // A level equal to the offset with a scale of 0 is 0 / 0. That NaN would pass through the
    // clamp and have no defined conversion to an integer; other levels give an infinity, which the
    // clamp handles.
    if (std::isnan(count)) count = 0.0;
    // Held inside what the field can hold for this source: beyond it the word would wrap and the
    // sensor would compare against a level of the other sign.
    const AlarmLevelCounts range = AlarmFieldCounts(row);
    const double held =
        std::clamp(count, static_cast<double>(range.lowest), static_cast<double>(range.highest));
    // Converted only after the clamp, since a double beyond the integer's range has no defined
    // conversion.
    out.count = static_cast<int32_t>(held);
    // Rounding alone keeps the typed text; only a limited count replaces it. For a signed 14-bit
    // row with scale 0.05 and offset 0, a level of 500 gives 10000, is held at 8191 and shows as
    // 409.550.
    if (held != count)
        out.text = FormatNumber(ScaleRegisterValue(row, out.count), LevelPattern, decimalSeparator);
    return out;
}

// The mask turns a negative count into its two's complement field: -1 becomes 0x3FFF before the
// comparison bit is added.
int32_t AlarmMagWord(int32_t count, bool greater) {
    return (count & AlarmLevelField) + (greater ? AlarmGreaterBit : 0);
}

// Limited to 0 to 255 before rounding, and the text changes only for unreadable or limited input:
// "2.5" stays as typed but gives 2, while "300" becomes "255".
AlarmAverageEntry AlarmAverage(std::string_view text, char decimalSeparator) {
    const std::optional<double> entered = EntryNumber(text, decimalSeparator);
    AlarmAverageEntry out{entered ? std::string(text) : std::string("0"), 0};
    double average = entered.value_or(0.0);
    if (average < 0) {
        out.text = "0";
        average = 0;
    } else if (average > 255) {
        out.text = "255";
        average = 255;
    }
    out.average = static_cast<int32_t>(RoundHalfEven(average));
    return out;
}

// The source is decoded before the level because it selects the conversion. Index 0 is alarm 1 and
// index 1 is alarm 2.
AlarmSetupView ViewAlarmSetup(const RegisterTable& table, const AlarmWords& words, char decimalSeparator) {
    AlarmSetupView view{};
    for (int alarm = 0; alarm < 2; ++alarm) {
        const auto i = static_cast<size_t>(alarm);
        AlarmSetupView::Alarm& a = view.alarms[i];
        a.source = AlarmListEntry(AlarmSourceCode(words.ctrl, alarm));
        a.greater = (words.mag[i] & AlarmGreaterBit) != 0;
        a.level = ChangeAlarmBitstoLevel(table, a.source, words.mag[i], decimalSeparator);
        a.average = std::to_string(words.smpl[i]);
        a.averageLabel = WordToHex(words.smpl[i]);
        a.rateEnabled = (words.ctrl & AlarmRateBit(alarm)) != 0;
    }
    view.lineOne = (words.ctrl & AlarmIndicatorLineOne) != 0;
    view.high = (words.ctrl & AlarmIndicatorHigh) != 0;
    view.indicatorEnabled = (words.ctrl & AlarmIndicatorEnabled) != 0;
    return view;
}

// Also refreshes AlmCtrlShadow, so a read brings the shadow in line with the sensor.
AlarmWords AlarmUpdates::ReadWords() const {
    AlarmWords words;
    words.mag[0] = update_.Read(ALM_MAG1);
    words.mag[1] = update_.Read(ALM_MAG2);
    words.smpl[0] = update_.Read(ALM_SMPL1);
    words.smpl[1] = update_.Read(ALM_SMPL2);
    words.ctrl = update_.Read(ALM_CTRL);
    shadows_.AlmCtrlShadow = words.ctrl;
    return words;
}

// The shadow takes the new word before the write is sent.
void AlarmUpdates::WriteSources(std::optional<int> source1, std::optional<int> source2) const {
    const int32_t word = WithAlarmSources(update_.Read(ALM_CTRL), source1, source2);
    shadows_.AlmCtrlShadow = word;
    update_.WriteAndWait(ALM_CTRL, word, SourceWaitMs);
}

// Both levels are converted before either is written. The texts returned are those
// AlarmLevelToCount settled on, for the caller to show.
std::array<std::string, 2> AlarmUpdates::ChangeAlarmLeveltoBitsWrite(
    const std::array<AlarmLevelRequest, 2>& alarms, char decimalSeparator) const {
    std::array<AlarmLevelEntry, 2> entries;
    for (size_t i = 0; i < 2; ++i)
        entries[i] = AlarmLevelToCount(table_, alarms[i].source, alarms[i].levelText, decimalSeparator);
    update_.WriteAndWait(ALM_MAG1, AlarmMagWord(entries[0].count, alarms[0].greater), 0);
    update_.WriteAndWait(ALM_MAG2, AlarmMagWord(entries[1].count, alarms[1].greater), 0);
    return {entries[0].text, entries[1].text};
}

// Writes `average` as given, so the caller must keep it in range, as AlarmAverage does. The
// control word is read afresh so that the sources, the indicator and the other alarm's rate bit
// survive.
void AlarmUpdates::WriteAverageAndRate(int alarm, int32_t average, bool rateEnabled) const {
    update_.WriteAndWait(alarm == 0 ? ALM_SMPL1 : ALM_SMPL2, average, 0);
    update_.WriteAndWait(ALM_CTRL, WithAlarmRate(update_.Read(ALM_CTRL), alarm, rateEnabled), 0);
}

// Replaces all the indicator settings at once, so the caller must pass the current value of any it
// means to keep.
void AlarmUpdates::WriteIndicator(bool lineOne, bool high, bool enabled) const {
    const int32_t word = WithAlarmIndicator(update_.Read(ALM_CTRL), lineOne, high, enabled);
    shadows_.AlmCtrlShadow = word;
    update_.WriteAndWait(ALM_CTRL, word, 0);
}

}  // namespace kyrin
