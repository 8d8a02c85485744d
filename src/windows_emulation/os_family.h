#pragma once

#include <cstdint>
#include <string>

namespace kyrin {

/// The family name for a platform identifier, version (4.1, 5.1, ...) and build: platform 1 is
/// "Win98" above build 2000, else "Win95"; any other platform is "WinXP" above version 5, else
/// "WinNT". Both comparisons are strict.
std::string OsNameFor(int32_t platformId, double version, int32_t build);

}  // namespace kyrin
