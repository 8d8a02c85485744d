#pragma once

#include <cstdint>
#include <vector>

namespace kyrin {

// Data-register values (complements of the line levels at the sensor).
inline constexpr uint8_t PortRest = 0;             // not selected, clock high, data high
inline constexpr uint8_t PortDataLow = 4;          // not selected, data low
inline constexpr uint8_t PortSelected = 5;         // selected, clock high, data low
inline constexpr uint8_t PortClockLow = 7;         // selected, clock low, data low
inline constexpr uint8_t PortClockLowOne = 3;      // selected, clock low, data high
inline constexpr uint8_t PortClockHighOne = 1;     // selected, clock high, data high
inline constexpr uint8_t StatusSensorData = 0x40;  // status bit 6: the sensor's output, inverted

/// The 67 data-register values that send bits 15..0 of `word` as one frame.
std::vector<uint8_t> WriteWordSequence(int32_t word);

/// What one data-register value changed on the lines, as the sensor sees them.
struct LineChanges {
    bool selected = false;     // the frame began
    bool fallingEdge = false;  // the sensor puts its next output bit on the line
    bool risingEdge = false;   // the sensor took a bit (now in WordIn)
    bool deselected = false;   // the frame ended
};

/// Follows the adapter's lines from the sensor's side: a frame starts on select, takes the data
/// bit on each rising clock edge while selected, and ends on deselect. The simulated adapter,
/// the frame trace and the test fakes all read the lines through this one decoder.
class ParallelLineDecoder {
  public:
    LineChanges Feed(uint8_t value);

    bool Selected() const { return selected_; }
    /// The bits taken since the frame began, the last one in bit 0.
    uint16_t WordIn() const { return wordIn_; }
    int BitsIn() const { return bitsIn_; }

  private:
    bool selected_ = false;
    bool clockLow_ = false;
    uint16_t wordIn_ = 0;
    int bitsIn_ = 0;
};

}  // namespace kyrin
