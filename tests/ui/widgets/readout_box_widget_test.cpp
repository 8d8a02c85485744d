#include "ui/widgets/readout_box_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <memory>

namespace kyrin {
namespace {

// A plain label set up as `box` is, showing `text`.
std::unique_ptr<QLabel> PlainLabelLike(const ReadoutBox& box, const char* text) {
    auto plain = std::make_unique<QLabel>(text);
    plain->setFrameStyle(box.frameStyle());
    plain->setAlignment(box.alignment());
    plain->setIndent(box.indent());
    plain->setBackgroundRole(box.backgroundRole());
    plain->setAutoFillBackground(true);
    plain->setFixedSize(box.size());
    return plain;
}

// The box paints a number pixel for pixel as the plain label it is would.
TEST(ReadoutBox, PaintsNumbersAsTheLabelDoes) {
    QLabel caption("Power Supply (V)");
    ReadoutBox box("txtReadReg(1)", caption);
    for (const char* text : {"5.00", "-0.50", "12345.67", "0,25", "-1000.00", "abc", ""}) {
        SCOPED_TRACE(text);
        box.setText(text);
        const QImage a = box.grab().toImage();
        const QImage b = PlainLabelLike(box, text)->grab().toImage();
        EXPECT_EQ(a, b);
    }
}

// A new value repaints the inside of the box alone: the screen shows what the plain label
// painted whole would, frame included.
TEST(ReadoutBox, ANewValueRepaintsInsideTheFrame) {
    QWidget window;
    QLabel caption("X_Gyro (d/s)", &window);
    auto* box = new ReadoutBox("txtReadReg(2)", caption, &window);
    box->move(10, 10);
    box->setText("1.00");
    window.show();
    QApplication::processEvents();
    for (const char* text : {"-23.45", "1.00", "abc"}) {
        SCOPED_TRACE(text);
        box->setText(text);
        QApplication::processEvents();
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        const QImage shown = screen.copy(QRect(box->pos(), box->size()));
        EXPECT_EQ(shown, PlainLabelLike(*box, text)->grab().toImage().convertToFormat(shown.format()));
    }
}

}  // namespace
}  // namespace kyrin
