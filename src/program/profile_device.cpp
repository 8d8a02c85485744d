#include "program/profile_device.h"

#include <utility>

#include "program/context.h"

namespace kyrin {

ProfileDevice ProfileDeviceOf(Context& ctx, std::function<bool()> linkFailed) {
    return {{ctx.device.Registers, ctx.device.LastRead, ctx.services.delay},
            ctx.device.Table,
            ctx.device.Shadows,
            std::move(linkFailed)};
}

}  // namespace kyrin
