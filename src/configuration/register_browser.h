#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/register_update.h"
#include "registers/register_table.h"

namespace kyrin {

/// The register window's waits: after a single write before its read-back, and after the
/// flash-update command.
inline constexpr float SingleWriteWaitMs = 50.0f;
inline constexpr float FlashUpdateWaitMs = 250.0f;

/// The register list: the Label of every row from 0 to LastRegisterIndex, in row order, exactly
/// as the table holds it, so an entry's position is its row index.
std::vector<std::string> RegisterListLabels(const RegisterTable& table);

/// What the single-register fields show for a selected row, and which buttons it allows.
struct RegisterRowText {
    std::string address;    // WordToHex of BaseAddr
    std::string bytes;      // NumBytes in decimal
    std::string readFlag;   // "True" or "False"
    std::string writeFlag;  // "True" or "False"
    bool canRead = false;   // "Read (Hex)" enabled
    bool canWrite = false;  // "Write (Hex)" enabled
};
RegisterRowText DescribeRegisterRow(const RegisterEntry& row);

/// What a single read shows: the word (WordToHex of the value read) and the scaled value as
/// general decimal text.
struct SingleReadText {
    std::string word;
    std::string decimal;
};

/// Reads `row` once. Nothing (no read, nothing to show) for a row that cannot be read or is
/// reserved.
std::optional<SingleReadText> SingleRead(const RegisterUpdate& update, const RegisterTable& table,
                                         int16_t row, char decimalSeparator);

/// Writes the hexadecimal `entry` (read with HexToWord: empty text is 0, a non-hex character a 0
/// digit) into `row`, waits SingleWriteWaitMs, then makes the single read. The access writes
/// only writable rows; the wait is made in any case.
std::optional<SingleReadText> SingleWrite(const RegisterUpdate& update, const RegisterTable& table,
                                          int16_t row, std::string_view entry, char decimalSeparator);

}  // namespace kyrin
