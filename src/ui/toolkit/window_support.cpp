#include "ui/toolkit/window_support.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QWindow>

namespace kyrin {

void PlaceAtOwnerTopLeft(QWidget& window, const QWidget* owner) {
    if (!owner) return;
    // A top-level window's pos() is the top-left of its frame, in screen coordinates.
    const QWidget* top = owner->window();
    window.move(top->pos());
}

bool WaitUntilExposed(QWidget& window, Toolkit& toolkit, Clock& clock, double maxSeconds, int maxPasses) {
    auto exposed = [&window] { return window.windowHandle() && window.windowHandle()->isExposed(); };
    const double start = clock.MonotonicSeconds();
    for (int pass = 0; pass < maxPasses && !exposed(); ++pass) {
        if (clock.MonotonicSeconds() - start >= maxSeconds) break;
        toolkit.WaitForEvents(10);
    }
    return exposed();
}

void UseFixedDialogBorder(QDialog& window) {
    window.setWindowFlags((window.windowFlags() | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) &
                          ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    window.setSizeGripEnabled(false);
}

void NoDefaultButton(QAbstractButton& button) {
    if (auto* push = qobject_cast<QPushButton*>(&button)) {
        push->setAutoDefault(false);
        push->setDefault(false);
    }
}

void NameControl(QWidget& control, const QString& objectName, const QString& accessibleName) {
    control.setObjectName(objectName);
    control.setAccessibleName(accessibleName);
}

void SetCaption(QAbstractButton& button, const QString& caption) {
    button.setText(caption);
    button.setAccessibleName(caption);
}

QString ArrayName(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(name).arg(index);
}

}  // namespace kyrin
