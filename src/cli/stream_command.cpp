#include "base/number_format.h"
#include "cli/commands.h"
#include "cli/register_output.h"
#include "program/context.h"
#include "registers/gyro_scale.h"

namespace kyrin::cli {

int RunStream(CommandRun& run) {
    Context& ctx = run.ctx;
    const CliOptions& o = run.options;
    if (o.everySample) return RunEverySampleStream(run);
    SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
    const bool flushEachPass = run.terminal || o.delayMs > 0.0f;
    std::string line;
    for (int64_t pass = 0; !o.count || pass < *o.count; ++pass) {
        if (pass > 0 && o.delayMs > 0.0f) ctx.services.delay.DelayMs(o.delayMs);
        line.clear();
        for (int16_t row = SUPPLY_OUT; row <= AUX_ADC; ++row) {
            ctx.Registers.ReadRegister(row);
            if (row != SUPPLY_OUT) line += '\t';
            line += FormatNumber(ctx.LastRead.Scaled, "0.00", Separator);
        }
        line += '\n';
        if (run.messages.failed) return ExitFailed;  // the pass holds values the link never delivered
        run.out << line;
        if (flushEachPass) run.out.flush();
        if (!run.out) return ExitFailed;
    }
    return ExitOk;
}

}  // namespace kyrin::cli
