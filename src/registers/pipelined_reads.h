#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "registers/register_access.h"
#include "registers/register_table.h"
#include "registers/spi_link.h"

namespace kyrin {

/// Reads `rows` in one burst: the read frame of each readable row, back to back, then 0x0000.
/// The sensor answers each read frame in the next one, so n rows take n + 1 frames instead of
/// 2n. One reading per row, in the order given; LastRead is not touched.
std::vector<RegisterReading> ReadRegisters(const RegisterTable& table, SpiLink& link,
                                           std::span<const int16_t> rows);

}  // namespace kyrin
