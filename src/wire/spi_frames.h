#pragma once

#include <cstdint>

namespace kyrin {

/// A read frame: bit 15 clear, the 7-bit address in bits 14..8.
constexpr uint16_t ReadFrame(int32_t address) {
    return static_cast<uint16_t>((address & 0x7F) * 256);
}

/// A write frame: bit 15 set, the 7-bit address in bits 14..8, one data byte.
constexpr uint16_t WriteFrame(int32_t address, int32_t data) {
    return static_cast<uint16_t>(0x8000 + (address & 0x7F) * 256 + (data & 0xFF));
}

}  // namespace kyrin
