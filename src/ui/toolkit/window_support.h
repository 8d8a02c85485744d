#pragma once

#include <QString>
#include <string>

#include "platform/clock.h"
#include "ui/toolkit/toolkit.h"

class QAbstractButton;
class QDialog;
class QLabel;
class QWidget;

namespace kyrin {

/// Puts a window's top-left corner (frame included) on its owner's, now and again when the window
/// is first shown and framed by the window manager; nothing without an owner.
void PlaceAtOwnerTopLeft(QWidget& window, const QWidget* owner);

/// Lets events run (sleeping for them, not spinning) until the shown `window` is exposed on the
/// screen, which under a window manager comes some time after show(). Gives up after `maxSeconds`
/// on `clock` or `maxPasses` passes; true when the window is exposed.
bool WaitUntilExposed(QWidget& window, Toolkit& toolkit, Clock& clock, double maxSeconds,
                      int maxPasses = 100);

/// A fixed dialog border without minimise and maximise buttons.
void UseFixedDialogBorder(QDialog& window);

/// Buttons that Enter in a text box must not press: no default and no auto-default.
void NoDefaultButton(QAbstractButton& button);

/// Sets the tab order of `window` to its reading order: top to bottom and left to right as its
/// layouts place the controls (a grid row by row, a box layout in its order, each section whole
/// before the next). Call once the layouts are built; controls outside any layout keep their place.
void SetReadingTabOrder(QWidget& window);

/// A control's name for lookup and for assistive tools in one step.
void NameControl(QWidget& control, const QString& objectName, const QString& accessibleName);

/// A button's new caption, and the name assistive tools read out with it.
void SetCaption(QAbstractButton& button, const QString& caption);

/// `name(index)`, the object name of a member of a control array.
QString ArrayName(const char* name, int index);

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string S(const QString& s) {
    return s.toStdString();
}

}  // namespace kyrin
