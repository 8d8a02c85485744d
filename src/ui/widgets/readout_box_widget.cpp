#include "ui/widgets/readout_box_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kyrin {

namespace {

// Read-only text: the accessible name as name, the shown text as value and as text content.
class ShownTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    ShownTextAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? Shown() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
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
    QString Shown() const { return static_cast<const QLabel*>(object())->text(); }
};

}  // namespace

void ExposeShownText(QLabel& label, QAccessible::Role role) {
    // Takes the place of the plain label's interface, should one exist already; the cache
    // deletes ours with the label.
    if (QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
    QAccessible::registerAccessibleInterface(new ShownTextAccessible(&label, role));
}

ReadoutBox::ReadoutBox(const QString& objectName, QLabel& caption, QWidget* parent) : QLabel(parent) {
    ExposeShownText(*this, QAccessible::EditableText);
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setIndent(4);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFixedSize(84, 22);
    caption.setBuddy(this);
    setAccessibleName(caption.text());
}

}  // namespace kyrin
