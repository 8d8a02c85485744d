#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "registers/register_table.h"
#include "registers/spi_link.h"

namespace kyrin {

/// One register as a pipelined read found it, decoded as ReadRegister decodes it.
struct RegisterReading {
    int16_t row = 0;
    bool Read = false;     // false for a row that cannot be read: no frame was sent for it
    int32_t Raw = 0;       // the word as received
    int32_t Value = 0;     // masked to ReadLen bits, sign-extended when TwosCompl
    float Scaled = 0.0f;   // Value * RegScale + RegOffset
    bool NewData = false;  // bit 15 of the word, for rows with NDflag
};

/// Reads `rows` in one burst: the read frame of each readable row, back to back, then 0x0000.
/// The sensor answers each read frame in the next one, so n rows take n + 1 frames instead of
/// 2n. One reading per row, in the order given; LastRead is not touched.
std::vector<RegisterReading> ReadRegisters(const RegisterTable& table, SpiLink& link,
                                           std::span<const int16_t> rows);

}  // namespace kyrin
