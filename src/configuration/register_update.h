#pragma once

#include <cstdint>

#include "platform/delay_service.h"
#include "registers/register_access.h"

namespace kyrin {

/// What a configuration window reaches the sensor through.
struct RegisterUpdate {
    RegisterAccess& registers;
    const LastReadRecord& lastRead;
    DelayService& delay;

    /// The step every configuration update ends with: writes `word` to `row`, waits `waitMs`
    /// (nothing for 0), reads the row back and returns what the sensor holds (the value read),
    /// from which the window rebuilds its controls.
    int32_t WriteAndReadBack(int16_t row, int32_t word, float waitMs = 0.0f) const;

    /// Writes `word` to `row` and waits `waitMs` (nothing for 0), for a write that is not read
    /// back at once (a command that follows it, or nothing to read).
    void WriteAndWait(int16_t row, int32_t word, float waitMs) const;

    /// Reads `row` and returns the value read.
    int32_t Read(int16_t row) const;
};

}  // namespace kyrin
