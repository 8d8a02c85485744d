#include "registers/register_table.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace kyrin {

namespace scale {
float Unit() { return std::bit_cast<float>(0x3F800000u); }
float Supply() { return std::bit_cast<float>(0x3B1E704Cu); }
float GyroOut() { return std::bit_cast<float>(0x3D4CC8D4u); }
float Accel() { return std::bit_cast<float>(0x3B5A3C21u); }
float Magn() { return std::bit_cast<float>(0x3F000000u); }
float Temp() { return std::bit_cast<float>(0x3E0AF4F1u); }
float TempOffset() { return std::bit_cast<float>(0x41C80000u); }
float AuxAdc() { return std::bit_cast<float>(0x3A5349BFu); }
float GyroOffset() { return std::bit_cast<float>(0x3C4CC8D4u); }
}  // namespace scale

namespace {

constexpr bool T = true;
constexpr bool F = false;

struct RowSpec {
    const char* label;
    const char* constantName;
    int32_t baseAddr;
    uint8_t numBytes;
    int16_t readLen;
    bool twosCompl;
    float (*scale)();
    float (*offset)();
    bool read, write, ec, nd, hidden;
};

float Zero() { return 0.0f; }

// clang-format off
const RowSpec kRows[] = {
    {"ENDURANCE",  "ENDURANCE",  0,  2, 16, F, scale::Unit,       Zero,              T, F, F, F, F},
    {"SUPPLY_OUT", "SUPPLY_OUT", 2,  2, 12, F, scale::Supply,     Zero,              T, F, T, T, F},
    {"XGYRO_OUT",  "XGYRO_OUT",  4,  2, 14, T, scale::GyroOut,    Zero,              T, F, T, T, F},
    {"YGYRO_OUT",  "YGYRO_OUT",  6,  2, 14, T, scale::GyroOut,    Zero,              T, F, T, T, F},
    {"ZGYRO_OUT",  "ZGYRO_OUT",  8,  2, 14, T, scale::GyroOut,    Zero,              T, F, T, T, F},
    {"XACCL_OUT",  "XACCL_OUT",  10, 2, 14, T, scale::Accel,      Zero,              T, F, T, T, F},
    {"YACCL_OUT",  "YACCL_OUT",  12, 2, 14, T, scale::Accel,      Zero,              T, F, T, T, F},
    {"ZACCL_OUT",  "ZACCL_OUT",  14, 2, 14, T, scale::Accel,      Zero,              T, F, T, T, F},
    {"XMAGN_OUT",  "XMAGN_OUT",  16, 2, 14, T, scale::Magn,       Zero,              T, F, T, T, F},
    {"YMAGN_OUT",  "YMAGN_OUT",  18, 2, 14, T, scale::Magn,       Zero,              T, F, T, T, F},
    {"ZMAGN_OUT",  "ZMAGN_OUT",  20, 2, 14, T, scale::Magn,       Zero,              T, F, T, T, F},
    {"TEMP_OUT",   "TEMP_OUT",   22, 2, 12, T, scale::Temp,       scale::TempOffset, T, F, T, T, F},
    {"AUX_ADC",    "AUX_ADC",    24, 2, 12, F, scale::AuxAdc,     Zero,              T, F, T, T, F},
    {"XGYRO_OFF",  "XGYRO_OFF",  26, 2, 13, T, scale::GyroOffset, Zero,              T, T, F, F, F},
    {"YGYRO_OFF",  "YGYRO_OFF",  28, 2, 13, T, scale::GyroOffset, Zero,              T, T, F, F, F},
    {"ZGYRO_ OFF", "ZGYRO_OFF",  30, 2, 13, T, scale::GyroOffset, Zero,              T, T, F, F, F},
    {"XACCL_OFF",  "XACCL_OFF",  32, 2, 12, T, scale::Accel,      Zero,              T, T, F, F, F},
    {"YACCL_OFF",  "YACCL_OFF",  34, 2, 12, T, scale::Accel,      Zero,              T, T, F, F, F},
    {"ZACCL_OFF",  "ZACCL_OFF",  36, 2, 12, T, scale::Accel,      Zero,              T, T, F, F, F},
    {"XMAGN_HIF",  "XMAGN_HIF",  38, 2, 14, T, scale::Magn,       Zero,              T, T, F, F, F},
    {"YMAGN_HIF",  "YMAGN_HIF",  40, 2, 14, T, scale::Magn,       Zero,              T, T, F, F, F},
    {"ZMAGN_HIF",  "ZMAGN_HIF",  42, 2, 14, T, scale::Magn,       Zero,              T, T, F, F, F},
    {"XMAGN_SIF",  "XMAGN_SIF",  44, 2, 12, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"YMAGN_SIF",  "YMAGN_SIF",  46, 2, 12, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"ZMAGN_SIF",  "ZMAGN_SIF",  48, 2, 12, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"GPIO_CTRL",  "GPIO_CTRL",  50, 2, 12, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"MSC_CTRL",   "MSC_CTRL",   52, 2, 12, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"SMPL_PRD",   "SMPL_PRD",   54, 2, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"SENS_AVG",   "SENS_AVG",   56, 2, 11, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"SLP_CNT",    "SLP_CNT",    58, 1, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"STATUS",     "STATUS",     60, 2, 16, F, scale::Unit,       Zero,              T, F, F, F, F},
    {"COMMAND",    "COMMAND",    62, 1, 8,  F, scale::Unit,       Zero,              F, T, F, F, F},
    {"Cont_Slp",   "Cont_Slp",   59, 1, 8,  F, scale::Unit,       Zero,              T, F, F, F, F},
    {"ALM_MAG1",   "ALM_MAG1",   64, 2, 16, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"ALM_MAG2",   "ALM_MAG2",   66, 2, 16, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"ALM_SMPL1",  "ALM_SMPL1",  68, 2, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"ALM_SMPL2",  "ALM_SMPL2",  70, 2, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"ALM_CTRL",   "ALM_CTRL",   72, 2, 16, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"AUX_DAC",    "AUX_DAC",    74, 1, 12, F, scale::Unit,       Zero,              T, T, F, F, F},
    {"Reserved",   "",           76, 2, 16, F, scale::Unit,       Zero,              F, F, F, F, T},
    {"Reserved",   "",           80, 2, 16, F, scale::Unit,       Zero,              F, F, F, F, T},
    {"REV",        "REV",        82, 1, 8,  F, scale::Unit,       Zero,              T, F, F, F, F},
    {"DATE",       "DATE",       83, 1, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"MONTH",      "MONTH",      84, 1, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"YEAR",       "YEAR",       85, 1, 8,  F, scale::Unit,       Zero,              T, T, F, F, F},
    {"PROD_ID",    "PROD_ID",    86, 2, 16, F, scale::Unit,       Zero,              T, T, F, F, F},
};
// clang-format on

static_assert(std::size(kRows) == DefinedLastRegisterIndex + 1);

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

RegisterEntry* RegisterTable::Row(int index) {
    return index >= 0 && index < RegisterTableRows ? &Rows[static_cast<size_t>(index)] : nullptr;
}

const RegisterEntry* RegisterTable::Row(int index) const {
    return index >= 0 && index < RegisterTableRows ? &Rows[static_cast<size_t>(index)] : nullptr;
}

void BuildRegisterTable(RegisterTable& table) {
    table.LastRegisterIndex = DefinedLastRegisterIndex;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const RowSpec& s = kRows[i];
        RegisterEntry& e = table.Rows[i];
        e.Label = s.label;
        e.BaseAddr = s.baseAddr;
        e.NumBytes = s.numBytes;
        e.ReadLen = s.readLen;
        e.TwosCompl = s.twosCompl;
        e.RegScale = s.scale();
        e.RegOffset = s.offset();
        e.ReadFlag = s.read;
        e.WriteFlag = s.write;
        e.ECflag = s.ec;
        e.NDflag = s.nd;
        e.Hidden = s.hidden;
        e.EmbMemflag = false;
        e.AuxBaseAddr = 0;
        e.AuxAddr = 0;
    }
}

std::string_view IndexConstantName(int index) {
    if (index < 0 || index > DefinedLastRegisterIndex) return {};
    return kRows[static_cast<size_t>(index)].constantName;
}

std::optional<int16_t> FindRegister(const RegisterTable& table, std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (int16_t i = 0; i <= table.LastRegisterIndex; ++i) {
        const RegisterEntry& e = table.Rows[static_cast<size_t>(i)];
        if (e.Hidden) continue;
        if (EqualsIgnoringCase(e.Label, name) || EqualsIgnoringCase(IndexConstantName(i), name)) return i;
    }
    return std::nullopt;
}

}  // namespace kyrin
