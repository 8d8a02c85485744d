#include <algorithm>

#include "cli/commands.h"
#include "cli/register_output.h"
#include "program/context.h"
#include "registers/gyro_scale.h"

namespace kyrin::cli {

int RunRead(CommandRun& run) {
    Context& ctx = run.ctx;
    const bool gyro =
        std::ranges::any_of(run.rows, [](int16_t row) { return row >= XGYRO_OUT && row <= ZGYRO_OUT; });
    if (gyro) SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
    for (int16_t row : run.rows) {
        ctx.Registers.ReadRegister(row);
        if (run.messages.failed) return ExitFailed;
        PrintRead(run.out, ctx, row);
    }
    return run.Status();
}

}  // namespace kyrin::cli
