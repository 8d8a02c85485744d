#include "ui/widgets/readout_box_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace kyrin {
namespace {

// The box paints a number pixel for pixel as the plain label it is would.
TEST(ReadoutBox, PaintsNumbersAsTheLabelDoes) {
    QLabel caption("Power Supply (V)");
    ReadoutBox box("txtReadReg(1)", caption);
    QLabel plain;
    plain.setFrameStyle(box.frameStyle());
    plain.setAlignment(box.alignment());
    plain.setIndent(box.indent());
    plain.setBackgroundRole(box.backgroundRole());
    plain.setAutoFillBackground(true);
    plain.setFixedSize(box.size());
    for (const char* text : {"5.00", "-0.50", "12345.67", "0,25", "-1000.00", "abc", ""}) {
        SCOPED_TRACE(text);
        box.setText(text);
        plain.setText(text);
        const QImage a = box.grab().toImage();
        const QImage b = plain.grab().toImage();
        EXPECT_EQ(a, b);
    }
}

}  // namespace
}  // namespace kyrin
