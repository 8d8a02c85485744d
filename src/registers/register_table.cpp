#include "registers/register_table.h"

#include "base/text_compare.h"

namespace kyrin {

RegisterEntry* RegisterTable::Row(int index) {
    return index >= 0 && index < RegisterTableRows ? &Rows[static_cast<size_t>(index)] : nullptr;
}

const RegisterEntry* RegisterTable::Row(int index) const {
    return index >= 0 && index < RegisterTableRows ? &Rows[static_cast<size_t>(index)] : nullptr;
}

void BuildRegisterTable(RegisterTable& table) {
    table.LastRegisterIndex = DefinedLastRegisterIndex;
    for (int i = 0; i <= DefinedLastRegisterIndex; ++i) {
        const RegisterRowSpec& s = DefinedRow(i);
        RegisterEntry& e = table.Rows[static_cast<size_t>(i)];
        e.Label = s.label;
        e.BaseAddr = s.baseAddr;
        e.NumBytes = s.numBytes;
        e.ReadLen = s.readLen;
        e.TwosCompl = s.twosCompl;
        e.RegScale = s.scale;
        e.RegOffset = s.offset;
        e.ReadFlag = s.read;
        e.WriteFlag = s.write;
        e.ECflag = s.ec;
        e.NDflag = s.nd;
        e.Hidden = s.hidden;
        e.EmbMemflag = false;
        e.AuxBaseAddr = 0;
        e.AuxAddr = 0;
        e.Unit = s.unit;
    }
}

std::string_view IndexConstantName(int index) {
    if (index < 0 || index > DefinedLastRegisterIndex) return {};
    return DefinedRow(index).constantName;
}

std::optional<int16_t> FindRegister(const RegisterTable& table, std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (int16_t i = 0; i <= table.LastRegisterIndex; ++i) {
        const RegisterEntry& e = table.Rows[static_cast<size_t>(i)];
        if (e.Hidden) continue;
        if (EqualsIgnoringCase(e.Label, name) || EqualsIgnoringCase(IndexConstantName(i), name)) return i;
    }
    return std::nullopt;
}

}  // namespace kyrin
