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
    /// Forgets whatever the last accesses found out about the port, so that the next access
    /// looks for it anew (and reports anew when it is still unusable). Nothing by default.
    virtual void Reset() {}
};

}  // namespace kyrin
