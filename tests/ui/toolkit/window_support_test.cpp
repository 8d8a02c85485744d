#include "ui/toolkit/window_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace kyrin {
namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(PlaceAtOwnerTopLeft, PutsTheFrameCornerOnTheOwnersOnceTheWindowIsFramed) {
    QWidget owner;
    owner.setGeometry(300, 200, 400, 300);
    owner.show();
    Settle();
    const QPoint corner = owner.frameGeometry().topLeft();
    ASSERT_NE(corner, owner.geometry().topLeft());  // the owner has a frame

    QDialog dialog(&owner);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("a dialog that sizes itself when shown"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    PlaceAtOwnerTopLeft(dialog, &owner);
    dialog.show();
    // What a window manager does with a position given before it framed the window: the client
    // area, not the frame, lands on the corner.
    dialog.setGeometry(QRect(corner, dialog.size()));
    Settle();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), corner);

    // Placed once: the window may be moved afterwards and stays where it is put.
    dialog.move(corner + QPoint(50, 40));
    Settle();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), corner + QPoint(50, 40));
}

}  // namespace
}  // namespace kyrin
