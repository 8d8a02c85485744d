/*
 * Picks an OS family name, using the build for platform 1 and the version otherwise.
 */
#include "windows_emulation/os_family.h"

namespace kyrin {

std::string OsNameFor(int32_t platformId, double version, int32_t build) {
    if (platformId == 1) return build > 2000 ? "Win98" : "Win95";
    return version > 5 ? "WinXP" : "WinNT";
}

}  // namespace kyrin
