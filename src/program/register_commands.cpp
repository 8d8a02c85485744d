#include "program/register_commands.h"

#include <algorithm>

#include "configuration/register_listing.h"
#include "program/context.h"
#include "registers/gyro_scale.h"

namespace kyrin {

void UpdateGyroScalesFor(Context& ctx, std::span<const int16_t> rows) {
    if (std::ranges::any_of(rows, [](int16_t row) { return row >= XGYRO_OUT && row <= ZGYRO_OUT; }))
        SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
}

std::string CurrentRegisterListing(Context& ctx, char decimalSeparator) {
    SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
    return BuildRegisterListing(ctx.Registers, ctx.Table, ctx.LastRead, decimalSeparator);
}

}  // namespace kyrin
