#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "registers/register_table.h"

namespace kyrin {

/// One channel a datalog run can record: selection box k logs register row k.
struct DatalogChannel {
    int16_t row;                      // also the index of its selection box, CheckReg(row)
    std::string_view boxLabel;        // the caption beside the selection box
    std::string_view newDataHeading;  // heading of the new-data column
    std::string_view valueHeading;    // heading of the value column (the file's spellings)
};

/// The twelve channels in box order (rows 1 to 12).
inline constexpr std::array<DatalogChannel, 12> DatalogChannels = {{
    {SUPPLY_OUT, "Power Supply", "PvND", "Power V"},
    {XGYRO_OUT, "X Gyro", "XgND", "X Gryo"},
    {YGYRO_OUT, "Y Gyro", "YgND", "Y Gyro"},
    {ZGYRO_OUT, "Z Gyro", "ZgND", "Z Gyro"},
    {XACCL_OUT, "X Accel", "XaND", "X acc"},
    {YACCL_OUT, "Y Accel", "YaND", "Y acc"},
    {ZACCL_OUT, "Z Accel", "ZaND", "Z acc"},
    {XMAGN_OUT, "X Magn", "XmND", "X Magn"},
    {YMAGN_OUT, "Y Magn", "YmND", "Y Magn"},
    {ZMAGN_OUT, "Z Magn", "ZmND", "Z Mag"},
    {TEMP_OUT, "Temperature", "TND", "Temp"},
    {AUX_ADC, "AUX_ADC", "AaND", "Aux ADC"},
}};

/// Which channels are ticked, indexed by row (element 0 is unused).
using ChannelSelection = std::array<bool, 13>;

/// True when at least one of rows 1 to 12 is ticked.
bool AnyChannelSelected(const ChannelSelection& selection);
/// The output rows of a selection, in box order.
std::vector<int16_t> ChannelRows(const ChannelSelection& channels);

}  // namespace kyrin
