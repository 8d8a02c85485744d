/*
 * Combines register access and the delay into write, wait and read steps; the wait falls between
 * the write and the read-back.
 */
#include "configuration/register_update.h"

namespace kyrin {

int32_t RegisterUpdate::WriteAndReadBack(int16_t row, int32_t word, float waitMs) const {
    WriteAndWait(row, word, waitMs);
    return Read(row);
}

void RegisterUpdate::WriteAndWait(int16_t row, int32_t word, float waitMs) const {
    registers.WriteRegister(row, word);
    delay.DelayMs(waitMs);
}

int32_t RegisterUpdate::Read(int16_t row) const {
    return registers.ReadRegister(row).Value;
}

}  // namespace kyrin
