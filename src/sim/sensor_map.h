#pragma once

namespace kyrin::sensor_map {

// SPI addresses the simulated sensor gives meaning to.
inline constexpr int AddrEndurance = 0;
inline constexpr int AddrFirstOutput = 2;  // SUPPLY_OUT; the outputs are words at 2, 4, .., 24
inline constexpr int AddrLastOutput = 25;
inline constexpr int AddrGyroOff = 26;
inline constexpr int AddrAccelOff = 32;
inline constexpr int AddrHardIron = 38;
inline constexpr int AddrSoftIron = 44;
inline constexpr int AddrGpioCtrl = 50;
inline constexpr int AddrMscCtrl = 52;
inline constexpr int AddrSmplPrd = 54;
inline constexpr int AddrSensAvg = 56;
inline constexpr int AddrSlpCnt = 58;
inline constexpr int AddrStatus = 60;
inline constexpr int AddrCommand = 62;
inline constexpr int AddrAlmMag1 = 64;
inline constexpr int AddrAlmSmpl1 = 68;
inline constexpr int AddrAlmCtrl = 72;
inline constexpr int AddrAuxDac = 74;
inline constexpr int AddrRev = 82;
inline constexpr int AddrDate = 83;
inline constexpr int AddrProdId = 86;

// Data widths and signedness of the output words, by output number (address / 2).
inline constexpr int OutputWidth[13] = {0, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14, 12, 12};
inline constexpr bool OutputSigned[13] = {false, false, true, true, true, true, true,
                                          true,  true,  true, true, true, false};

}  // namespace kyrin::sensor_map
