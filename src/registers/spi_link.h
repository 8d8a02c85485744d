#pragma once

#include <cstdint>

#include "base/settings.h"

namespace kyrin {

/// What an adapter must do for the register layer.
class SpiAdapter {
  public:
    virtual ~SpiAdapter() = default;
    /// Sends ReadFrame(address), then one more frame; returns the 16 bits received in the second.
    virtual int32_t ReadWord(int16_t address) = 0;
    /// Sends two write frames, in this order; what comes back is not used.
    virtual void WriteFramePair(int32_t frame1, int32_t frame2) = 0;
};

/// Hands frames to the adapter that `Interface` names at the moment of the call: 1 the
/// parallel port, 2 the USB card, anything else nothing (reads give 0).
class SpiLink {
  public:
    SpiLink(const Settings& settings, SpiAdapter& parallel, SpiAdapter& usb)
        : settings_(settings), parallel_(parallel), usb_(usb) {}

    int32_t ReadWord(int16_t address);
    void WriteFramePair(int32_t address1, int32_t data1, int32_t address2, int32_t data2);

  private:
    SpiAdapter* Current() const;

    const Settings& settings_;
    SpiAdapter& parallel_;
    SpiAdapter& usb_;
};

}  // namespace kyrin
