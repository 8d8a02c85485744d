/*
 * Turns a word into data-register values and reads such values back into line changes and bits.
 * Feeding a WriteWordSequence result to ParallelLineDecoder in order gives the low 16 bits of the
 * word again.
 */
#include "wire/parallel_wire.h"

namespace kyrin {

// Two values to start, four for each of 16 bits and one to end make 67. A one bit is sent as 7, 3,
// 1, 5 and a zero bit as 7, 7, 5, 5, so data is set while the clock is low.
std::vector<uint8_t> WriteWordSequence(int32_t word) {
    std::vector<uint8_t> seq;
    seq.reserve(67);
    seq.push_back(PortDataLow);
    seq.push_back(PortSelected);
    for (int n = 15; n >= 0; --n) {
        const bool one = (word >> n) & 1;
        seq.push_back(PortClockLow);
        seq.push_back(one ? PortClockLowOne : PortClockLow);
        seq.push_back(one ? PortClockHighOne : PortSelected);  // the sensor takes the bit on this rising edge
        seq.push_back(PortSelected);
    }
    seq.push_back(PortRest);
    return seq;
}

LineChanges ParallelLineDecoder::Feed(uint8_t value) {
    // The adapter inverts every line: a 1 written means select low (active), clock low, data low.
    const bool select = value & 0x01;
    const bool clockLow = value & 0x02;
    const bool dataBit = !(value & 0x04);
    LineChanges changes;
    if (select && !selected_) {
        selected_ = true;
        wordIn_ = 0;
        bitsIn_ = 0;
        changes.selected = true;
    }
    if (selected_ && select) {
        if (clockLow && !clockLow_) {
            changes.fallingEdge = true;
        } else if (!clockLow && clockLow_) {
            // Past 16 bits the oldest fall out of the word while the count goes on.
            wordIn_ = static_cast<uint16_t>(wordIn_ << 1 | (dataBit ? 1 : 0));
            ++bitsIn_;
            changes.risingEdge = true;
        }
    }
    if (!select && selected_) {
        selected_ = false;
        changes.deselected = true;
    }
    // Stored even when not selected, so the next edge is judged against the true previous level.
    clockLow_ = clockLow;
    return changes;
}

}  // namespace kyrin
