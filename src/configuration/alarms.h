#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "configuration/register_update.h"
#include "registers/register_access.h"
#include "registers/register_table.h"

namespace kyrin {

/// One entry of the two alarm source lists: its position in the list is the source code that
/// ALM_CTRL holds; `row` is the register whose width, sign and scaling convert the trigger level;
/// a typed level is clamped to [lowest, highest] (fixed limits, not derived from the table).
struct AlarmSource {
    int code;
    std::string_view text;
    int16_t row;
    double lowest;
    double highest;
};

// clang-format off
inline constexpr std::array<AlarmSource, 13> AlarmSources{{
    {0,  "Disabled",    ENDURANCE,  0,        0},
    {1,  "Supply V",    SUPPLY_OUT, 0,        7.49385},
    {2,  "X_Gyro",      XGYRO_OUT,  -600,     600},
    {3,  "Y-Gyro",      YGYRO_OUT,  -600,     600},
    {4,  "Z_Gyro",      ZGYRO_OUT,  -600,     600},
    {5,  "X_Accel",     XACCL_OUT,  -20.66,   20.66},
    {6,  "Y_Accel",     YACCL_OUT,  -20.66,   20.66},
    {7,  "Z_Accel",     ZACCL_OUT,  -20.66,   20.66},
    {8,  "X_Magn",      XMAGN_OUT,  -4096,    4095},
    {9,  "Y_Magn",      YMAGN_OUT,  -4096,    4095},
    {10, "Z_Magn",      ZMAGN_OUT,  -4096,    4095},
    {11, "Temperature", TEMP_OUT,   -297.574, 297.4291},
    {12, "Aux_ADC",     AUX_ADC,    0,        2.5},
}};
// clang-format on

/// A source code ALM_CTRL can hold (0..15) but the lists have no entry for (13..15): its level
/// is shown and written as the plain count of the 14-bit level field, so an update that keeps
/// the shown text keeps the level as it was.
inline constexpr AlarmSource UnlistedAlarmSource{-1, "", ENDURANCE, 0, 16383};

/// The list entry of `code`, or nothing for codes without one.
std::optional<int> AlarmListEntry(int code);
/// The record that converts levels of source `entry` (a list entry, or none).
const AlarmSource& AlarmConversionSource(std::optional<int> entry);

// ALM_CTRL, for alarm 0 (the window's alarm 1) and alarm 1 (alarm 2).
inline constexpr int32_t AlarmSourceMask(int alarm) {
    return alarm == 0 ? 0x0F00 : 0xF000;
}
inline constexpr int32_t AlarmRateBit(int alarm) {
    return alarm == 0 ? 0x40 : 0x80;
}
inline constexpr int32_t AlarmIndicatorMask = 0x07;
inline constexpr int32_t AlarmIndicatorLineOne = 0x01;
inline constexpr int32_t AlarmIndicatorHigh = 0x02;
inline constexpr int32_t AlarmIndicatorEnabled = 0x04;

// ALM_MAG1 and ALM_MAG2.
inline constexpr int32_t AlarmGreaterBit = 0x8000;
inline constexpr int32_t AlarmLevelField = 0x3FFF;

/// The source code of `alarm` in an ALM_CTRL word (0..15).
int AlarmSourceCode(int32_t almCtrl, int alarm);
/// `almCtrl` with the sources of both alarms replaced; a source without an entry keeps its code.
int32_t WithAlarmSources(int32_t almCtrl, std::optional<int> source1, std::optional<int> source2);
/// `almCtrl` with the rate-of-change bit of `alarm` set or cleared.
int32_t WithAlarmRate(int32_t almCtrl, int alarm, bool enabled);
/// `almCtrl` with bits 0..2 replaced by the indicator's line, polarity and enable.
int32_t WithAlarmIndicator(int32_t almCtrl, bool lineOne, bool high, bool enabled);

/// The counts a level of this conversion row can take and read back as itself: the 14-bit field,
/// narrowed to the row's own width and sign.
struct AlarmLevelCounts {
    int32_t lowest;
    int32_t highest;
};
AlarmLevelCounts AlarmFieldCounts(const RegisterEntry& row);

/// What one alarm's level shows, from its ALM_MAG word (ChangeAlarmBitstoLevel).
struct AlarmLevelShown {
    float level;        // in the source's units
    int32_t field;      // the level field sign-extended at the source's width, without polarity
    std::string text;   // the level box, "#0.000"
    std::string label;  // the word label, WordToHex(field)
};
AlarmLevelShown ChangeAlarmBitstoLevel(const RegisterTable& table, std::optional<int> entry, int32_t magWord,
                                       char decimalSeparator);

/// A typed level made ready to write: the box's text after the replacement of a non-number by
/// "0" and the clamp to the source's limits, and the count of it held inside the level field.
/// When the count had to be held, the text is the level the held count stands for.
struct AlarmLevelEntry {
    std::string text;
    int32_t count;
};
AlarmLevelEntry AlarmLevelToCount(const RegisterTable& table, std::optional<int> entry, std::string_view text,
                                  char decimalSeparator);
/// An ALM_MAG word: the count's low 14 bits, and bit 15 for "Greater than".
int32_t AlarmMagWord(int32_t count, bool greater);

/// A typed average number made ready to write: a non-number becomes "0", below 0 "0", above 255
/// "255"; the average is the number rounded, a half going to the even neighbour.
struct AlarmAverageEntry {
    std::string text;
    int32_t average;
};
AlarmAverageEntry AlarmAverage(std::string_view text, char decimalSeparator);

/// The five alarm registers as read.
struct AlarmWords {
    std::array<int32_t, 2> mag{};
    std::array<int32_t, 2> smpl{};
    int32_t ctrl = 0;
};

/// What the window's controls show of one read (ReadAlarmSetup).
struct AlarmSetupView {
    struct Alarm {
        std::optional<int> source;  // list entry; none for a code without one
        bool greater;
        AlarmLevelShown level;
        std::string average;
        std::string averageLabel;
        bool rateEnabled;
    };
    std::array<Alarm, 2> alarms;
    bool lineOne;
    bool high;
    bool indicatorEnabled;
};
AlarmSetupView ViewAlarmSetup(const RegisterTable& table, const AlarmWords& words, char decimalSeparator);

/// What the operator set for one alarm's source and level.
struct AlarmLevelRequest {
    std::optional<int> source;
    std::string levelText;
    bool greater;
};

/// The sensor traffic of the alarm window; `shadows.AlmCtrlShadow` follows every ALM_CTRL word
/// read back or composed.
class AlarmUpdates {
  public:
    AlarmUpdates(const RegisterUpdate& update, const RegisterTable& table, ControlShadows& shadows)
        : update_(update), table_(table), shadows_(shadows) {}

    /// Reads ALM_MAG1, ALM_MAG2, ALM_SMPL1, ALM_SMPL2 and ALM_CTRL, in this order.
    AlarmWords ReadWords() const;
    /// The source and level update's first half: both sources into ALM_CTRL (read, change bits
    /// 8..15, write), then the 150 ms the sensor needs before the levels.
    void WriteSources(std::optional<int> source1, std::optional<int> source2) const;
    /// Both levels, each converted with its source: ALM_MAG1, then ALM_MAG2. Returns what the
    /// level boxes show after the replacements and clamps.
    std::array<std::string, 2> ChangeAlarmLeveltoBitsWrite(const std::array<AlarmLevelRequest, 2>& alarms,
                                                           char decimalSeparator) const;
    /// The average into ALM_SMPL1 or ALM_SMPL2, then the rate-of-change bit into ALM_CTRL.
    void WriteAverageAndRate(int alarm, int32_t average, bool rateEnabled) const;
    /// Bits 0..2 of ALM_CTRL; no wait and no read-back.
    void WriteIndicator(bool lineOne, bool high, bool enabled) const;

    static constexpr float SourceWaitMs = 150.0f;

  private:
    const RegisterUpdate& update_;
    const RegisterTable& table_;
    ControlShadows& shadows_;
};

}  // namespace kyrin
