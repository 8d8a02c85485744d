#pragma once

#include <filesystem>

#include "ui/toolkit/app_environment.h"

namespace kyrin {

struct Simulation;

/// Renders every window of the program to PNG files in `folder` (created if missing), for
/// review: the splash, the main window after `loopSeconds` of its readout loop on the parallel
/// adapter (settings are not read or written), its menus, and each tool window the main window
/// opens. Meant for a context on the simulated sensor. Under a real display server it also
/// saves the whole screen as screen.png. The status bar is saved in its states (status-*.png);
/// with `sim` also with the sensor taken off the lines. Returns 0, or 1 when a file could not be
/// written.
int RenderWindows(AppEnvironment& env, const std::filesystem::path& folder, Simulation* sim = nullptr,
                  double loopSeconds = 3.0);

}  // namespace kyrin
