#pragma once

#include <cstdint>
#include <string_view>

#include "registers/register_table.h"

namespace kyrin {

enum class RegisterUse { Read, Write };

/// What a register name typed by a user comes to.
enum class RegisterNameOutcome {
    Found,
    Unknown,     // no row has that label or constant name
    Reserved,    // a reserved row: neither read nor written
    NotAllowed,  // the row cannot be read (or written) as asked
};

struct RegisterNameLookup {
    RegisterNameOutcome outcome = RegisterNameOutcome::Unknown;
    int16_t row = -1;  // the row, for Found and NotAllowed
};

/// Finds `name` (a label or its constant name, in any case) for `use`.
RegisterNameLookup LookUpRegisterName(const RegisterTable& table, std::string_view name, RegisterUse use);

}  // namespace kyrin
