#include "registers/register_lookup.h"

#include <optional>

#include "base/text_compare.h"

namespace kyrin {

namespace {

// The reserved rows share one label and have no index constant; they can be neither read nor
// written, which is a refusal, not an unknown name.
bool IsReservedName(const RegisterTable& table, std::string_view name) {
    for (int16_t i = 0; i <= table.LastRegisterIndex; ++i) {
        const RegisterEntry& e = table.Rows[static_cast<size_t>(i)];
        if (e.Hidden && EqualsIgnoringCase(e.Label, name)) return true;
    }
    return false;
}

}  // namespace

RegisterNameLookup LookUpRegisterName(const RegisterTable& table, std::string_view name, RegisterUse use) {
    const std::optional<int16_t> row = FindRegister(table, name);
    if (!row)
        return {IsReservedName(table, name) ? RegisterNameOutcome::Reserved : RegisterNameOutcome::Unknown,
                -1};
    const RegisterEntry& e = table.Rows[static_cast<size_t>(*row)];
    const bool allowed = use == RegisterUse::Read ? e.ReadFlag : e.WriteFlag;
    return {allowed ? RegisterNameOutcome::Found : RegisterNameOutcome::NotAllowed, *row};
}

}  // namespace kyrin
