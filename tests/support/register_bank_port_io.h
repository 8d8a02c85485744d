#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/port_io.h"
#include "wire/parallel_wire.h"

namespace kyrin::test {

/// A parallel port with a bank of register bytes on the lines: decodes select, clock and data
/// from data-register writes, answers a read frame in the next frame and stores the byte of a
/// write frame. Window tests set exact register words with SetWord and see the writes in
/// `writes`; no sensor behaviour beyond that.
class RegisterBankPortIo final : public PortIo {
  public:
    /// The word at `address` (its low byte there, the high byte at address + 1).
    void SetWord(int address, uint16_t word) {
        bytes[static_cast<size_t>(address) & 0x7F] = static_cast<uint8_t>(word);
        bytes[static_cast<size_t>(address + 1) & 0x7F] = static_cast<uint8_t>(word >> 8);
    }
    uint16_t Word(int address) const {
        return static_cast<uint16_t>(bytes[static_cast<size_t>(address) & 0x7F] |
                                     bytes[static_cast<size_t>(address + 1) & 0x7F] << 8);
    }

    void Out(int32_t, uint8_t value) override {
        const LineChanges lines = lines_.Feed(value);
        if (lines.selected) {
            outBits_ = 0;
            shiftOut_ = pending_;
            pending_ = 0;
        }
        if (lines.fallingEdge) {  // the next bit goes out
            miso_ = outBits_ < 16 && ((shiftOut_ >> (15 - outBits_)) & 1);
            ++outBits_;
        }
        if (lines.deselected && lines_.BitsIn() == 16) Frame(lines_.WordIn());
    }
    uint8_t In(int32_t) override { return miso_ ? 0 : StatusSensorData; }

    std::array<uint8_t, 128> bytes{};
    std::vector<std::pair<int, uint8_t>> writes;  // (address, byte) in order
    int readFrames = 0;

  private:
    void Frame(uint16_t frame) {
        const int address = (frame >> 8) & 0x7F;
        if (frame & 0x8000) {
            bytes[static_cast<size_t>(address)] = static_cast<uint8_t>(frame);
            writes.emplace_back(address, static_cast<uint8_t>(frame));
        } else {
            ++readFrames;
            pending_ = Word(address);
        }
    }

    ParallelLineDecoder lines_;
    bool miso_ = false;
    uint16_t shiftOut_ = 0;
    uint16_t pending_ = 0;
    int outBits_ = 0;
};

}  // namespace kyrin::test
