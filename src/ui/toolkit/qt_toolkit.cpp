/*
 * Provides the program's window services on Qt: event passes, the wait cursor, modal windows,
 * message and file dialogs, and printing. To print, a window is rendered to an image and drawn on
 * one page, either the printer's or that of a PDF built in memory and then written out. The
 * helpers return an empty string for success or the reason for a failure, which PrintWindowImage
 * shows to the user. Waits, modal windows and dialogs run events while their caller is still on
 * the stack, so other handlers can run before they return. Widgets belong to the window thread;
 * MessageBox passes calls from other threads on to it.
 */
#include "ui/toolkit/qt_toolkit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace kyrin {
namespace {

// Ends a local event loop when the watched window is hidden.
class HideWatcher final : public QObject {
  public:
    HideWatcher(QWidget& window, QEventLoop& loop) : loop_(loop) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) loop_.quit();
        // False lets the event go on to the window and to the watchers of other showings of the
        // same window.
        return false;
    }

  private:
    QEventLoop& loop_;
};

// The window as an image at twice its size, so the page shows it sharper than the screen.
QImage WindowImage(QWidget& window) {
    constexpr int ratio = 2;
    QImage image(window.size() * ratio, QImage::Format_ARGB32);
    // Must be set before rendering: a window of 400 by 300 gets 800 by 600 pixels, and without the
    // ratio it would fill only the top-left quarter of them.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it needs a fill before anything is drawn.
    image.fill(Qt::white);
    window.render(&image);
    return image;
}

// Draws the image at the page's top-left corner, as large as the page allows.
void DrawOnPage(QPainter& painter, const QImage& image) {
    const QRect page = painter.viewport();
    // The smaller of the two scale factors wins: 800 by 600 on a page of 4000 by 6000 could grow 5
    // times in width and 10 in height, so it becomes 4000 by 3000.
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
}

std::string PrintOn(QWidget& window, const QPrinterInfo& info) {
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(window.windowTitle());
    QPainter painter;
    if (!painter.begin(&printer)) return "the printer could not be started";
    DrawOnPage(painter, WindowImage(window));
    // Ending the painter finishes the job, so a failure may show only here, in its result or in
    // the printer's state.
    if (!painter.end() || printer.printerState() == QPrinter::Error) return "the print job failed";
    return {};
}

std::string SuggestedPdfName(const QWidget& window) {
    // The title comes first, then the object name, then "window": an untitled window named
    // frmNoise gives "frmNoise.pdf".
    const QString stem = window.windowTitle().isEmpty() ? window.objectName() : window.windowTitle();
    return (stem.isEmpty() ? QStringLiteral("window") : stem).toStdString() + ".pdf";
}

}  // namespace

std::string SaveWindowAsPdf(QWidget& window, const std::string& path) {
    QByteArray document;
    {
        QBuffer buffer(&document);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(window.windowTitle());
        // Set before painting starts, so the page DrawOnPage fills is the area inside the margins.
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QPainter painter;
        if (!painter.begin(&pdf)) return "the PDF could not be started";
        DrawOnPage(painter, WindowImage(window));
        // Completes the PDF in the buffer; the bytes may be read only after this, and the block
        // also ends the writer and the buffer first.
        painter.end();
    }
    // Written aside and put in place only when complete, so a save that fails part-way leaves
    // the file that was there. Unbuffered, so the write that fails is the one that says why.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString().toStdString();
    for (qint64 done = 0; done < document.size();) {
        // A write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers
        // the 40 from offset 60. Zero counts as a failure too, or the loop would not end.
        const qint64 written = file.write(document.constData() + done, document.size() - done);
        if (written <= 0) {
            // The reason is fetched before the cancel, so it is that of the failed write.
            const std::string why = file.errorString().toStdString();
            file.cancelWriting();
            return why;
        }
        done += written;
    }
    if (!file.commit()) return file.errorString().toStdString();
    return {};
}

bool PrintWindowImage(QWidget& window, Toolkit& toolkit, const QPrinterInfo& printer) {
    if (!printer.isNull()) {
        const std::string failed = PrintOn(window, printer);
        // A failed print ends with the message below; the PDF is offered only when no printer is
        // set up.
        if (failed.empty()) return true;
        toolkit.MessageBox(
            "The window could not be printed on " + printer.printerName().toStdString() + ": " + failed + ".",
            std::nullopt, MessageIcon::Exclamation);
        return false;
    }
    if (!toolkit.AskYesNo(NoPrinterQuestion)) return false;
    const std::string path = toolkit.AskSaveFileName(&window, "Save Window Image as PDF",
                                                     SuggestedPdfName(window), "PDF files (*.pdf)");
    // A cancelled dialog is the user's choice, so false is returned without a message.
    if (path.empty()) return false;
    const std::string failed = SaveWindowAsPdf(window, path);
    if (failed.empty()) return true;
    toolkit.MessageBox("The image could not be saved as " + path + ": " + failed + ".", std::nullopt,
                       MessageIcon::Exclamation);
    return false;
}

QtToolkit::QtToolkit(std::string applicationTitle) : title_(std::move(applicationTitle)) {}

QtToolkit::~QtToolkit() {
    // The override cursor belongs to the application and would outlast this object.
    if (busy_) QApplication::restoreOverrideCursor();
}

void QtToolkit::DoEvents() {
    QCoreApplication::processEvents();
}

void QtToolkit::WaitForEvents(int maxMs) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // A thread without an event dispatcher has nothing to sleep in, so this becomes a plain pass.
    if (!dispatcher) return DoEvents();
    QTimer wake;  // bounds the wait when no event comes
    wake.setSingleShot(true);
    // The timeout has no handler; its arrival alone wakes the dispatcher. A negative `maxMs`
    // counts as 0, which is due at once.
    wake.start(std::max(maxMs, 0));
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtToolkit::MessageBox(const std::string& text, const std::optional<std::string>& title,
                           MessageIcon icon) {
    // A capture thread that reports a failure of the link: the box is the window thread's to
    // show, at its next event pass, while the thread goes on to end its capture.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // The lambda copies text and title because the caller's strings may be gone when it runs.
        // It also keeps `this`, so the toolkit must still exist then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, text, title, icon] { MessageBox(text, title, icon); },
            Qt::QueuedConnection);
        return;
    }
    QMessageBox box(QApplication::activeWindow());
    // Only an absent title falls back on the application's; a title given as an empty string is
    // used as it is.
    box.setWindowTitle(QString::fromStdString(title ? *title : title_));
    box.setText(QString::fromStdString(text));
    box.setIcon(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void QtToolkit::SetBusy(bool busy) {
    // Qt stacks override cursors, so each push needs exactly one pop. Calls are not counted: after
    // true, true, false the pointer is normal again.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtToolkit::ShowModal(QDialog& window) {
    // A handler may destroy the window while the loop runs; the guard then turns null and the
    // reference is not touched again.
    QPointer<QDialog> guard(&window);
    QEventLoop loop;
    HideWatcher watcher(window, loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Modality takes effect when a window is shown, so it is set before show().
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    // quit() does nothing to a loop that has not started. If a handler hid the window during
    // show(), entering the loop now would wait for a hide that has already happened.
    if (window.isVisible()) loop.exec(QEventLoop::DialogExec);
    if (guard) guard->removeEventFilter(&watcher);
}

bool QtToolkit::PrintWindow(QWidget& window) {
    return PrintWindowImage(window, *this, QPrinterInfo::defaultPrinter());
}

bool QtToolkit::AskYesNo(const std::string& text) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title_));
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Yes is the default for Enter; Escape or closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

std::string QtToolkit::AskSaveFileName(QWidget* parent, const std::string& caption,
                                       const std::string& suggestedName, const std::string& filter) {
    QFileDialog dialog(parent, QString::fromStdString(caption), QString(), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(QString::fromStdString(suggestedName));
    // The suffix is the part after the last dot: with "Noise.pdf" suggested, a typed "run1" comes
    // back as "run1.pdf".
    dialog.setDefaultSuffix(QFileInfo(QString::fromStdString(suggestedName)).suffix());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

std::vector<std::string> QtToolkit::AskOpenFileNames(QWidget* parent, const std::string& caption,
                                                     const std::string& filter, bool several) {
    QFileDialog dialog(parent, QString::fromStdString(caption), QString(), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& f : dialog.selectedFiles()) chosen.push_back(f.toStdString());
    return chosen;
}

}  // namespace kyrin
