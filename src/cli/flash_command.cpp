#include "cli/commands.h"
#include "program/context.h"

namespace kyrin::cli {

int RunFlash(CommandRun& run) {
    run.ctx.Registers.SaveToFlash(250);
    return run.Status();
}

}  // namespace kyrin::cli
