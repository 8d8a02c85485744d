#pragma once

#include <cstdint>
#include <vector>

namespace kyrin {

// Data-register values (complements of the line levels at the sensor).
inline constexpr uint8_t PortRest = 0;          // not selected, clock high, data high
inline constexpr uint8_t PortDataLow = 4;       // not selected, data low
inline constexpr uint8_t PortSelected = 5;      // selected, clock high, data low
inline constexpr uint8_t PortClockLow = 7;      // selected, clock low, data low
inline constexpr uint8_t PortClockLowOne = 3;   // selected, clock low, data high
inline constexpr uint8_t PortClockHighOne = 1;  // selected, clock high, data high
inline constexpr uint8_t StatusSensorData = 0x40;  // status bit 6: the sensor's output, inverted

/// The 67 data-register values that send bits 15..0 of `word` as one frame.
std::vector<uint8_t> WriteWordSequence(int32_t word);

}  // namespace kyrin
