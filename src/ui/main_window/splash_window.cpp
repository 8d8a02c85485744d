/*
 * Builds a small notice dialog whose text can be replaced and read back later. The constructor
 * does all layout and placement; the label starts empty, so SetMessage belongs before show(). The
 * label holds the only copy of the text.
 */
#include "ui/main_window/splash_window.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

SplashWindow::SplashWindow(AppEnvironment& env, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmMsg");
    setWindowTitle(Q(env.system.Title()));
    lblMsg = MakeLabel(this, "lblMsg", {});
    lblMsg->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblMsg->setAlignment(Qt::AlignCenter);
    QFont font("MS Sans Serif");
    font.setPointSizeF(13.5);
    lblMsg->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblMsg);
    setFixedSize(360, 150);
    // The owner's screen is preferred, so the notice appears on the same monitor; with no screen
    // at all the position is left to the system.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Needs the size fixed above: 360 by 150 gives an offset of 180 and 75, so a 1920 by 1080
        // area at the origin puts the corner at 779, 464.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void SplashWindow::SetMessage(const QString& text) {
    lblMsg->setText(text);
    // Padding spaces are dropped for assistive tools only; Message() still returns them.
    lblMsg->setAccessibleName(text.trimmed());
}

QString SplashWindow::Message() const {
    return lblMsg->text();
}

}  // namespace kyrin
