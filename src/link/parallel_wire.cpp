#include "link/parallel_wire.h"

namespace kyrin {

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

}  // namespace kyrin
