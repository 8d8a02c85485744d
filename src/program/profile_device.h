#pragma once

#include <functional>

#include "configuration/profile.h"

namespace kyrin {
class Context;

/// The context's registers, table and shadows for the profile operations. `linkFailed` is the
/// front end's own test of a failed link: its reporter's, or the card's readiness in the windows.
ProfileDevice ProfileDeviceOf(Context& ctx, std::function<bool()> linkFailed);

}  // namespace kyrin
