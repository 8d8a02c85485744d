#pragma once

#include <QDialog>
#include <memory>
#include <span>

#include "ui/main_window/main_window.h"
#include "ui/toolkit/app_environment.h"

namespace kyrin {

/// One tool window the main window opens: the menu items that open it, its window name (the
/// render tool's file name), how it is opened modally on the main window, and how it is built
/// and loaded without being shown (for the render tool).
struct ToolWindowEntry {
    ToolWindow which;
    const char* name;
    void (*open)(AppEnvironment& env, QWidget& owner);
    std::unique_ptr<QDialog> (*build)(AppEnvironment& env, QWidget& owner);
};

/// A window W(AppEnvironment&, QWidget* owner) with a load handler Form_Load(), built afresh for
/// every opening so each opening loads from the sensor again.
template <class W>
void OpenFreshToolWindow(AppEnvironment& env, QWidget& owner) {
    W window(env, &owner);
    window.Form_Load();
    env.toolkit.ShowModal(window);
}

template <class W>
std::unique_ptr<QDialog> BuildLoadedToolWindow(AppEnvironment& env, QWidget& owner) {
    auto window = std::make_unique<W>(env, &owner);
    window->Form_Load();
    return window;
}

template <class W>
constexpr ToolWindowEntry FreshToolWindow(ToolWindow which, const char* name) {
    return {which, name, &OpenFreshToolWindow<W>, &BuildLoadedToolWindow<W>};
}

/// The one list of tool windows, in menu order.
std::span<const ToolWindowEntry> ToolWindows();

/// Makes the main window's menu items open the windows of the list (and enables them).
void RegisterToolWindows(MainWindow& window, AppEnvironment& env);

}  // namespace kyrin
