/*
 * Builds the widgets of the program's windows with object names, accessible names and look already
 * set. The parent passed in, or the menu for a menu item, owns the result. Value labels are built
 * in layers, grey on sunken on plain, and the heading styles share one helper. Value labels and
 * option buttons also get an accessibility interface of their own, which Register puts in Qt's
 * cache in place of the stock one. Those interfaces keep no copy of the widget's state: each
 * answer is read from the widget when an assistive tool asks.
 */
#include "ui/toolkit/controls.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// Read-only text: the accessible name as name, the shown text as value and as text content.
class ShownTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    ShownTextAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

    QString text(QAccessible::Text t) const override {
        // Only the value is answered here; name, description and the rest stay with the base
        // class, so the accessible name is not overwritten by the shown text.
        return t == QAccessible::Value ? Shown() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The caller gets a void pointer and takes it for a QAccessibleTextInterface. With two
        // base classes that part lies at another address than the object itself, so the cast must
        // come before the conversion to void*.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // A label read this way has no caret and no selection: the queries report position 0 and an
    // empty range, and the setters do nothing.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // `end` is exclusive, while mid() takes a length: for "3.75", text(1, 3) becomes mid(1, 2) and
    // gives ".7".
    QString text(int start, int end) const override { return Shown().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    // Reads the label at every call, so a later setText() needs no update here. The cast holds
    // because the constructor accepts nothing but a QLabel.
    QString Shown() const { return static_cast<const QLabel*>(object())->text(); }
};

// An option button to assistive tools. Its one action, "Toggle", chooses it as a click does,
// so the window hears the choice as it hears the mouse and the keyboard; the toolkit's own
// toggle only changes the state, which the window's click and release handlers never see.
class OptionAccessible final : public QAccessibleWidget {
  public:
    explicit OptionAccessible(QRadioButton* option) : QAccessibleWidget(option, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        QString shown = QAccessibleWidget::text(t);
        // An option without an accessible name falls back on its caption, with the mnemonic marks
        // taken out: "&Auto" is read as "Auto".
        if (t == QAccessible::Name && shown.isEmpty()) shown = Option()->text().remove('&');
        return shown;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Option()->isChecked();
        s.pressed = Option()->isDown();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        // The action is offered only while the option can be chosen; what the base class offers
        // follows it.
        if (Option()->isEnabled()) names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != toggleAction()) return QAccessibleWidget::doAction(action);
        // Checked again here, since the option may have been disabled after the tool read the
        // action names. click() emits pressed, released and clicked, and an option already chosen
        // in its group stays chosen.
        if (Option()->isEnabled()) Option()->click();
    }

  private:
    QRadioButton* Option() const { return static_cast<QRadioButton*>(widget()); }
};

// Puts `accessible` in the place of the interface the toolkit made for its object, should there
// be one already; the cache deletes ours with the object.
void Register(QAccessibleInterface* accessible) {
    // The query also creates and caches the stock interface when there is none yet. The cache
    // holds one interface per object, so the old one has to go before ours is registered.
    if (QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(accessible->object()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
    QAccessible::registerAccessibleInterface(accessible);
}

}  // namespace

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    // The object name is not checked for duplicates; a search by name needs it to be unique within
    // the window.
    label->setObjectName(name);
    return label;
}

QLabel* MakeValueLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align,
                       const QString& accessibleName) {
    QLabel* label = MakeLabel(parent, name, text);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(align);
    // A label otherwise lets its parent's background show through; filling it makes the palette's
    // Window colour visible, which MakeGreyValueLabel relies on.
    label->setAutoFillBackground(true);
    if (!accessibleName.isEmpty()) label->setAccessibleName(accessibleName);
    ExposeShownText(*label);
    return label;
}

QLabel* MakeGreyValueLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align,
                           const QString& accessibleName) {
    QLabel* label = MakeValueLabel(parent, name, text, align, accessibleName);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    label->setPalette(palette);
    return label;
}

QLineEdit* MakeCaptionedBox(QWidget* parent, const QString& name, QLabel& caption, Qt::Alignment align) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(align);
    caption.setBuddy(box);
    // The caption is copied once, so it must have its text before this call, and a later change of
    // the caption does not reach the box's accessible name.
    box->setAccessibleName(caption.text());
    return box;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& accessibleName, int width) {
    auto* box = new QLineEdit(parent);
    NameControl(*box, name, accessibleName);
    if (width > 0) box->setFixedWidth(width);
    return box;
}

QLineEdit* MakeReadOnlyBox(QWidget* parent, const QString& name, const QString& accessibleName) {
    QLineEdit* box = MakeTextBox(parent, name, accessibleName);
    // The text can still be selected and copied, just not edited.
    box->setReadOnly(true);
    return box;
}

QPlainTextEdit* MakeMultiLineBox(QWidget* parent, const QString& name, const QString& accessibleName) {
    auto* box = new QPlainTextEdit(parent);
    NameControl(*box, name, accessibleName);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& accessibleName) {
    auto* button = new QPushButton(caption, parent);
    NameControl(*button, name, accessibleName.isEmpty() ? caption : accessibleName);
    // In a QDialog a push button is an automatic default from the start, and Enter would press it;
    // this turns that off.
    NoDefaultButton(*button);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption,
                        const QString& accessibleName) {
    auto* box = new QCheckBox(caption, parent);
    NameControl(*box, name, accessibleName.isEmpty() ? caption : accessibleName);
    return box;
}

QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption,
                         const QString& accessibleName) {
    auto* option = new QRadioButton(caption, parent);
    NameControl(*option, name, accessibleName.isEmpty() ? caption : accessibleName);
    // The accessibility cache takes over the new object, so nothing here deletes it.
    Register(new OptionAccessible(option));
    return option;
}

QComboBox* MakeComboBox(QWidget* parent, const QString& name, const QString& accessibleName) {
    auto* box = new QComboBox(parent);
    NameControl(*box, name, accessibleName);
    return box;
}

QGroupBox* MakeFrame(QWidget* parent, const QString& name, const QString& title) {
    // Options created with this frame as their parent are exclusive among themselves, apart from
    // options under other parents.
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(name);
    return frame;
}

namespace {

QLabel* StyledLabel(QWidget* parent, const QString& name, const QString& text, bool bold, bool underline) {
    QLabel* label = MakeLabel(parent, name, text);
    QFont font = label->font();
    // Both attributes are set even when false, so a subheading stays at normal weight inside a
    // parent with a bold font. Family and size are left as the label has them.
    font.setBold(bold);
    font.setUnderline(underline);
    label->setFont(font);
    return label;
}

}  // namespace

QLabel* MakeHeading(QWidget* parent, const QString& name, const QString& text) {
    return StyledLabel(parent, name, text, true, true);
}

QLabel* MakeSubheading(QWidget* parent, const QString& name, const QString& text) {
    return StyledLabel(parent, name, text, false, true);
}

QLabel* MakeBoldLabel(QWidget* parent, const QString& name, const QString& text) {
    return StyledLabel(parent, name, text, true, false);
}

QAction* MakeMenuItem(QMenu& menu, const QString& name, const QString& caption, bool checkable) {
    QAction* action = menu.addAction(caption);
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

void ExposeShownText(QLabel& label, QAccessible::Role role) {
    // May be called again for the same label, for instance to give a value label another role:
    // Register drops the earlier interface first.
    Register(new ShownTextAccessible(&label, role));
}

}  // namespace kyrin
