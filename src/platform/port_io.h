#pragma once

#include <cstdint>

namespace kyrin {

/// Byte access to the parallel port's registers by I/O address: the data register at the
/// port's base address, the status register at base + 1.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual void Out(int32_t port, uint8_t value) = 0;
    virtual uint8_t In(int32_t port) = 0;
};

}  // namespace kyrin
