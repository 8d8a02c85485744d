#pragma once

#include "app/context.h"
#include "app/toolkit.h"
#include "platform/port_access.h"
#include "platform/process_runner.h"
#include "platform/registry.h"
#include "platform/system_info.h"

namespace kyrin {

/// Everything a window needs beyond its owner: the program-wide state and the platform
/// services. The entry routine (or a test) owns the parts; windows hold the reference.
struct AppEnvironment {
    Context& ctx;
    Toolkit& toolkit;
    SystemInfo& system;
    Registry& registry;
    ProcessRunner& process;
    PortAccess& portAccess;
};

}  // namespace kyrin
