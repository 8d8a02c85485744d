#include "ui/tool_windows.h"

#include <array>

#include "ui/analysis/noise_window.h"
#include "ui/configuration/alarms_window.h"
#include "ui/configuration/calibration_window.h"
#include "ui/configuration/operational_control_window.h"
#include "ui/configuration/register_window.h"
#include "ui/datalog/datalog_window.h"

namespace kyrin {

namespace {

// A new tool window adds its entry here (and its header above); nothing else needs to know it.
constexpr std::array Entries = {
    FreshToolWindow<CalibrationWindow>(ToolWindow::Calibration, "fmCalibration"),
    FreshToolWindow<OperationalControlWindow>(ToolWindow::Operation, "frmOperationalControl"),
    FreshToolWindow<AlarmsWindow>(ToolWindow::Alarms, "frmAlarms"),
    FreshToolWindow<DatalogWindow>(ToolWindow::Datalog, "frmDatalog"),
    FreshToolWindow<NoiseWindow>(ToolWindow::Noise, "frmNoise"),
    // Kept hidden between openings: its own opening finds it again.
    ToolWindowEntry{ToolWindow::Registers, "frmManualReg", &RegisterWindow::Open,
                    &BuildLoadedToolWindow<RegisterWindow>},
};

}  // namespace

std::span<const ToolWindowEntry> ToolWindows() {
    return Entries;
}

void RegisterToolWindows(MainWindow& window, AppEnvironment& env) {
    for (const ToolWindowEntry& entry : ToolWindows()) {
        const auto open = entry.open;
        window.SetToolWindow(entry.which, [&env, open](QWidget& owner) { open(env, owner); });
    }
}

}  // namespace kyrin
