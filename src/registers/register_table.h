#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyrin {

/// One row of the register table: where the register lives on the wire, how its word is
/// decoded and scaled, and what may be done with it.
struct RegisterEntry {
    std::string Label;
    int32_t BaseAddr = 0;
    uint8_t NumBytes = 0;
    int16_t ReadLen = 0;
    bool TwosCompl = false;
    float RegScale = 0.0f;
    float RegOffset = 0.0f;
    bool ReadFlag = false;
    bool WriteFlag = false;
    bool ECflag = false;
    bool NDflag = false;
    bool Hidden = false;
    bool EmbMemflag = false;
    int32_t AuxBaseAddr = 0;
    int32_t AuxAddr = 0;
};

// Row indices, named after the labels. The two "Reserved" rows (39, 40) have none.
inline constexpr int16_t ENDURANCE = 0;
inline constexpr int16_t SUPPLY_OUT = 1;
inline constexpr int16_t XGYRO_OUT = 2;
inline constexpr int16_t YGYRO_OUT = 3;
inline constexpr int16_t ZGYRO_OUT = 4;
inline constexpr int16_t XACCL_OUT = 5;
inline constexpr int16_t YACCL_OUT = 6;
inline constexpr int16_t ZACCL_OUT = 7;
inline constexpr int16_t XMAGN_OUT = 8;
inline constexpr int16_t YMAGN_OUT = 9;
inline constexpr int16_t ZMAGN_OUT = 10;
inline constexpr int16_t TEMP_OUT = 11;
inline constexpr int16_t AUX_ADC = 12;
inline constexpr int16_t XGYRO_OFF = 13;
inline constexpr int16_t YGYRO_OFF = 14;
inline constexpr int16_t ZGYRO_OFF = 15;  // label "ZGYRO_ OFF"
inline constexpr int16_t XACCL_OFF = 16;
inline constexpr int16_t YACCL_OFF = 17;
inline constexpr int16_t ZACCL_OFF = 18;
inline constexpr int16_t XMAGN_HIF = 19;
inline constexpr int16_t YMAGN_HIF = 20;
inline constexpr int16_t ZMAGN_HIF = 21;
inline constexpr int16_t XMAGN_SIF = 22;
inline constexpr int16_t YMAGN_SIF = 23;
inline constexpr int16_t ZMAGN_SIF = 24;
inline constexpr int16_t GPIO_CTRL = 25;
inline constexpr int16_t MSC_CTRL = 26;
inline constexpr int16_t SMPL_PRD = 27;
inline constexpr int16_t SENS_AVG = 28;
inline constexpr int16_t SLP_CNT = 29;
inline constexpr int16_t STATUS = 30;
inline constexpr int16_t COMMAND = 31;
inline constexpr int16_t Cont_Slp = 32;
inline constexpr int16_t ALM_MAG1 = 33;
inline constexpr int16_t ALM_MAG2 = 34;
inline constexpr int16_t ALM_SMPL1 = 35;
inline constexpr int16_t ALM_SMPL2 = 36;
inline constexpr int16_t ALM_CTRL = 37;
inline constexpr int16_t AUX_DAC = 38;
inline constexpr int16_t REV = 41;
inline constexpr int16_t DATE = 42;
inline constexpr int16_t MONTH = 43;
inline constexpr int16_t YEAR = 44;
inline constexpr int16_t PROD_ID = 45;

inline constexpr int RegisterTableRows = 297;
inline constexpr int16_t DefinedLastRegisterIndex = 45;

/// Scale factors as exact single-precision bit patterns; everything that scales uses these.
namespace scale {
float Unit();              // 1
float Supply();            // 0.002417582 V
float GyroOut();           // 0.049996212 deg/sec
float Accel();             // 0.00333 g
float Magn();              // 0.5 mG
float Temp();              // 0.1357 degC
float TempOffset();        // 25 degC
float AuxAdc();            // 0.000806
float GyroOffset();        // 0.012499053 deg/sec, a quarter of GyroOut
}  // namespace scale

/// The program-wide table of registers: 297 rows of room, rows 0..LastRegisterIndex defined.
class RegisterTable {
public:
    std::array<RegisterEntry, RegisterTableRows> Rows{};
    int16_t LastRegisterIndex = 0;

    /// The row at `index`, or nullptr for an index outside 0..296.
    RegisterEntry* Row(int index);
    const RegisterEntry* Row(int index) const;
};

/// Fills rows 0..45 and LastRegisterIndex; rows 46..296 stay empty.
void BuildRegisterTable(RegisterTable& table);

/// The index constant's name of a defined row ("ZGYRO_OFF" for row 15); empty for the reserved rows.
std::string_view IndexConstantName(int index);

/// Finds a defined row by its label or its index constant's name, ignoring case.
std::optional<int16_t> FindRegister(const RegisterTable& table, std::string_view name);

}  // namespace kyrin
