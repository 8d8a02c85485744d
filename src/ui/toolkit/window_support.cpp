#include "ui/toolkit/window_support.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace kyrin {

namespace {

// Puts a window's frame corner on its owner's when it is first shown. Under a window manager the
// frame of a new window is known only some time after show(), and a position given before is
// taken as the client area's: so the client area is placed as the owner's (the same decoration
// is the likely case), and once the window is framed its frame corner is checked and corrected.
class FrameCornerKeeper final : public QObject {
  public:
    FrameCornerKeeper(QWidget& window, const QWidget& owner)
        : QObject(&window), window_(window), owner_(&owner) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (!owner_) return Done();
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            target_ = owner_->pos();  // a window's pos() is its frame corner
            const QPoint ownerClient = owner_->geometry().topLeft();
            if (Framed())
                window_.move(target_);
            else if (ownerClient != target_)  // an unframed owner tells nothing of the decoration
                window_.setGeometry(QRect(ownerClient, window_.size()));
        } else if (event->type() == QEvent::Move && shown_ && Framed()) {
            if (window_.frameGeometry().topLeft() != target_) window_.move(target_);  // frame known now
            return Done();
        }
        return false;
    }

  private:
    bool Framed() const { return window_.frameGeometry().topLeft() != window_.geometry().topLeft(); }
    bool Done() {
        window_.removeEventFilter(this);
        deleteLater();
        return false;
    }

    QWidget& window_;
    QPointer<const QWidget> owner_;
    bool shown_ = false;
    QPoint target_;
};

}  // namespace

void PlaceAtOwnerTopLeft(QWidget& window, const QWidget* owner) {
    if (!owner) return;
    // A top-level window's pos() is the top-left of its frame, in screen coordinates.
    const QWidget* top = owner->window();
    window.move(top->pos());
    new FrameCornerKeeper(window, *top);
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

namespace {

void CollectTabStops(QLayout& layout, std::vector<QWidget*>& stops);

// A control that takes the keyboard is one stop; any other widget is a section, read through.
void CollectTabStops(QWidget& widget, std::vector<QWidget*>& stops) {
    if (widget.isWindow()) return;
    if (widget.focusPolicy() & Qt::TabFocus) {
        stops.push_back(&widget);
    } else if (QLayout* layout = widget.layout()) {
        CollectTabStops(*layout, stops);
    }
}

void CollectTabStops(QLayout& layout, std::vector<QWidget*>& stops) {
    auto* grid = qobject_cast<QGridLayout*>(&layout);
    std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> items;
    for (int i = 0; i < layout.count(); ++i) {
        std::pair<int, int> at{0, i};
        if (grid) {
            int rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &at.first, &at.second, &rowSpan, &columnSpan);
        }
        items.emplace_back(at, layout.itemAt(i));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, item] : items) {
        if (QWidget* widget = item->widget())
            CollectTabStops(*widget, stops);
        else if (QLayout* inner = item->layout())
            CollectTabStops(*inner, stops);
    }
}

}  // namespace

void SetReadingTabOrder(QWidget& window) {
    QWidget* content = &window;
    if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget())
        content = main->centralWidget();
    std::vector<QWidget*> stops;
    if (QLayout* layout = content->layout()) CollectTabStops(*layout, stops);
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
    // The window opens on its first control, wherever the order of creation put it.
    if (!stops.empty()) stops.front()->setFocus();
}

}  // namespace kyrin
