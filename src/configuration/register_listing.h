#pragma once

#include <string>

#include "registers/register_access.h"
#include "registers/register_table.h"

namespace kyrin {

/// The register browser's listing of rows 0..LastRegisterIndex with their current contents:
/// a heading, a rule, then one line per row (name, address, word, decimal value in the
/// "0.0####" pattern), every line ending in CR LF. Reads every readable row once, in row order.
/// Reserved rows show "reserved", 0x0000 and 0.0; so does the word and value of a row that
/// cannot be read (COMMAND), since no read gives it a value of its own.
std::string BuildRegisterListing(RegisterAccess& access, const RegisterTable& table, char decimalSeparator);

}  // namespace kyrin
