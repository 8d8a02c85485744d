#pragma once

#include <QAccessible>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kyrin {

// The control factories every window builds from. Each gives the control its object name (the
// name tests and automation find it by) and, where a person can use it, its accessible name:
// the caption, or for a text box the caption label beside it. A caption that repeats in a window
// ("Update") takes an accessible name that carries its row or section instead.

/// A caption label; assistive tools read its text.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text);

/// A sunken, opaque label that shows a value (a register word, a status text), read-only text
/// to assistive tools under `accessibleName` (its text when empty).
QLabel* MakeValueLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align,
                       const QString& accessibleName = {});

/// A value label on the grey (192, 192, 192) of the register-word boxes.
QLabel* MakeGreyValueLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align,
                           const QString& accessibleName = {});

/// A text box named after `caption` (the label is its buddy, so its mnemonic and screen readers
/// lead to the box); `align` places the text.
QLineEdit* MakeCaptionedBox(QWidget* parent, const QString& name, QLabel& caption,
                            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

/// A text box with an accessible name of its own (no caption label beside it); `width` fixes its
/// width when above 0.
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& accessibleName, int width = 0);

/// A read-only text box.
QLineEdit* MakeReadOnlyBox(QWidget* parent, const QString& name, const QString& accessibleName);

/// A multi-line text box with a vertical scroll bar as needed and no line wrapping.
QPlainTextEdit* MakeMultiLineBox(QWidget* parent, const QString& name, const QString& accessibleName);

/// A command button that Enter in a text box does not press.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& accessibleName = {});

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption,
                        const QString& accessibleName = {});

/// An option button; buttons with one parent form one exclusive group. Assistive tools choose it
/// with its "Toggle" action as a click would: the window's click and release handlers run.
QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption,
                         const QString& accessibleName = {});

QComboBox* MakeComboBox(QWidget* parent, const QString& name, const QString& accessibleName);

/// A frame with a title.
QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& title);

/// A section heading: bold and underlined.
QLabel* MakeHeading(QWidget* parent, const QString& name, const QString& text);

/// A subheading within a section: underlined.
QLabel* MakeSubheading(QWidget* parent, const QString& name, const QString& text);

/// A caption in bold.
QLabel* MakeBoldLabel(QWidget* parent, const QString& name, const QString& text);

QAction* MakeMenuItem(QMenu& menu, const QString& name, const QString& caption, bool checkable = false);

/// Makes the text `label` shows its value and text content to assistive technology, in `role`,
/// beside an accessible name of its own (a label with a name of its own shows only that name).
void ExposeShownText(QLabel& label, QAccessible::Role role = QAccessible::StaticText);

}  // namespace kyrin
