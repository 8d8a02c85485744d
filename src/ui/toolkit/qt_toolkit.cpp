#include "ui/toolkit/qt_toolkit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

namespace kyrin {
namespace {

// Ends a local event loop when the watched window is hidden.
class HideWatcher final : public QObject {
  public:
    HideWatcher(QWidget& window, QEventLoop& loop) : loop_(loop) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) loop_.quit();
        return false;
    }

  private:
    QEventLoop& loop_;
};

}  // namespace

QtToolkit::QtToolkit(std::string applicationTitle) : title_(std::move(applicationTitle)) {}

QtToolkit::~QtToolkit() {
    if (busy_) QApplication::restoreOverrideCursor();
}

void QtToolkit::DoEvents() {
    QCoreApplication::processEvents();
}

void QtToolkit::MessageBox(const std::string& text, const std::optional<std::string>& title,
                           MessageIcon icon) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title ? *title : title_));
    box.setText(QString::fromStdString(text));
    box.setIcon(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void QtToolkit::SetBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtToolkit::ShowModal(QDialog& window) {
    QPointer<QDialog> guard(&window);
    QEventLoop loop;
    HideWatcher watcher(window, loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    if (window.isVisible()) loop.exec(QEventLoop::DialogExec);
    if (guard) guard->removeEventFilter(&watcher);
}

bool QtToolkit::PrintWindow(QWidget& window) {
    if (QPrinterInfo::defaultPrinter().isNull()) return false;
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = painter.viewport();
    const QSize size = window.size().scaled(page.size(), Qt::KeepAspectRatio);
    const double scale = window.width() > 0 ? double(size.width()) / window.width() : 1.0;
    painter.scale(scale, scale);
    window.render(&painter);
    return painter.end();
}

}  // namespace kyrin
