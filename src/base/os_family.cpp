/*
 * Derives a short system name from the platform id, version and build number, and stores it in the
 * context.
 */
#include "app/os_family.h"

namespace kyrin {

std::string OsNameFor(int32_t platformId, double version, int32_t build) {
    if (platformId == 1) return build > 2000 ? "Win98" : "Win95";
    return version > 5 ? "WinXP" : "WinNT";
}

void DetectOsName(Context& ctx, SystemInfo& system) {
    ctx.OsName = OsNameFor(system.PlatformId(), system.VersionNumber(), system.BuildNumber());
}

}  // namespace kyrin
