#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace kyrin::test {

/// The child control named `name` (a control array member as "name(i)"); throws when there is
/// none, which fails the running test.
template <class W>
W& Find(const QWidget& window, const QString& name) {
    W* w = window.findChild<W*>(name);
    // The test framework reports the exception as a failure of the running test.
    if (!w)
        throw std::runtime_error("no control " + name.toStdString() + " in " +
                                 window.objectName().toStdString());
    return *w;
}

template <class W>
W& Find(const QWidget& window, const char* name, int index) {
    return Find<W>(window, QStringLiteral("%1(%2)").arg(name).arg(index));
}

/// Runs `action` of `control` as an assistive tool does, through the control's accessible
/// interface (an option button's one action is QAccessibleActionInterface::toggleAction()); false
/// when the control does not offer it.
inline bool DoAccessibleAction(QWidget& control, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) return false;
    actions->doAction(action);
    return true;
}

/// Chooses entry `index` of `list` as a person does: the list opened, the entry made current and
/// Enter pressed on it.
inline void ChooseEntry(QComboBox& list, int index) {
    list.showPopup();
    QAbstractItemView* view = list.view();
    view->setCurrentIndex(list.model()->index(index, list.modelColumn()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
}

}  // namespace kyrin::test
