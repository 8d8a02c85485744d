/*
 * Prints the device's last-read record, so `row` must be the register just read. The row supplies
 * the label and decides whether the new-data flag counts; without NDflag the last column is 0.
 */
#include "cli/register_output.h"

#include "base/conversions.h"
#include "base/number_format.h"
#include "program/context.h"

namespace kyrin::cli {

void PrintRead(std::ostream& out, const Context& ctx, int16_t row) {
    const RegisterEntry& e = ctx.device.Table.Rows[static_cast<size_t>(row)];
    const LastReadRecord& r = ctx.device.LastRead;
    out << e.Label << '\t' << r.Value << '\t' << GeneralDecimalText(r.Scaled, Separator) << '\t'
        << WordToHex(r.Value) << '\t' << (e.NDflag && r.NewData != 0 ? 1 : 0) << '\n';
}

}  // namespace kyrin::cli
