#include "cli/commands.h"
#include "cli/register_output.h"
#include "configuration/register_listing.h"
#include "program/context.h"
#include "registers/gyro_scale.h"

namespace kyrin::cli {

int RunList(CommandRun& run) {
    Context& ctx = run.ctx;
    SETGYROSCALES(ctx.Registers, ctx.LastRead, ctx.Table);
    std::string text = BuildRegisterListing(ctx.Registers, ctx.Table, ctx.LastRead, Separator);
    if (run.messages.failed) return ExitFailed;
    if (run.terminal) std::erase(text, '\r');
    run.out << text;
    return run.Status();
}

}  // namespace kyrin::cli
