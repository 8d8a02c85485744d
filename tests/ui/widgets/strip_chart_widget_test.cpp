#include "ui/widgets/strip_chart_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>

namespace kyrin {
namespace {

const QColor Grey(192, 192, 192);
const QColor Red(255, 0, 0);

// Collects the rectangles of the paint events a widget receives.
class PaintRecorder : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion region;
};

TEST(StripChartWidget, DrawsInUserCoordinatesAndKeepsTheDrawing) {
    StripChartWidget chart(QSize(351, 101), Grey);
    chart.SetScale(0, 2, 350, -2);
    chart.Line(0, 0, 350, 0, Red);  // the middle row
    chart.Line(175, 2, 175, -2, Red);
    const QImage& img = chart.Image();
    EXPECT_EQ(img.pixelColor(0, 50), Red);
    EXPECT_EQ(img.pixelColor(350, 50), Red);
    EXPECT_EQ(img.pixelColor(175, 0), Red);
    EXPECT_EQ(img.pixelColor(175, 100), Red);
    EXPECT_EQ(img.pixelColor(10, 10), Grey);

    chart.FilledBox(100, 2, 101, -2, Grey);  // erases columns 100 and 101 only
    EXPECT_EQ(chart.Image().pixelColor(100, 50), Grey);
    EXPECT_EQ(chart.Image().pixelColor(101, 50), Grey);
    EXPECT_EQ(chart.Image().pixelColor(99, 50), Red);
    EXPECT_EQ(chart.Image().pixelColor(102, 50), Red);
}

TEST(StripChartWidget, ValuesOutsideTheScaleAreCutOff) {
    StripChartWidget chart(QSize(351, 101), Grey);
    chart.SetScale(0, 400, 350, -400);
    chart.Line(10, 500, 11, 520, Red);     // beyond full scale: nothing visible
    chart.Line(20, 1e30, 21, -1e30, Red);  // absurd values neither crash nor wrap around
    chart.Line(30, 0, 31, 1000, Red);      // from the middle to beyond the top edge
    auto redIn = [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x)
            if (chart.Image().pixelColor(x, y) == Red) return true;
        return false;
    };
    for (int y = 0; y < 101; ++y) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(redIn(0, 15, y));
        EXPECT_TRUE(redIn(20, 21, y));  // unbroken across the whole height
        EXPECT_EQ(redIn(30, 31, y), y <= 50);
    }
}

TEST(StripChartWidget, RepaintsOnlyTheStripItChanged) {
    StripChartWidget chart(QSize(526, 131), Grey);
    chart.SetScale(0, 2, 350, -2);
    chart.show();
    QApplication::processEvents();
    PaintRecorder recorder;
    chart.installEventFilter(&recorder);

    chart.FilledBox(100, 2, 101, -2, Grey);
    chart.Line(101, 2, 101, -2, QColor(215, 215, 215));
    chart.Line(99, 0.5, 100, 1.0, Red);
    chart.repaint(chart.LastChangedRect());  // flush the latest line at once
    QApplication::processEvents();

    ASSERT_FALSE(recorder.region.isEmpty());
    const QRect painted = recorder.region.boundingRect();
    EXPECT_LE(painted.width(), 6);
    EXPECT_GE(painted.left(), 145);
    EXPECT_LE(painted.right(), 155);
}

// The step ahead of the sweep, written row by row, leaves the pixels FilledBox and Line leave,
// at the edges and for scales that put the cursor outside the picture too.
TEST(StripChartWidget, EraseWithCursorMatchesTheBoxAndTheLine) {
    const QColor cursor(215, 215, 215);
    struct Case {
        double x, top, bottom;
    } cases[] = {{0, 2, -2},   {1, 2, -2},   {9, 400, -400},   {100, 2, -2}, {233, 800, -800},
                 {348, 2, -2}, {349, 2, -2}, {350, 2, -2},     {-1, 2, -2},  {351, 2, -2},
                 {100, -2, 2}, {100, 0, 0},  {57, 1e30, -1e30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.top);
        StripChartWidget separate(QSize(526, 95), Grey), fused(QSize(526, 95), Grey);
        for (StripChartWidget* w : {&separate, &fused}) {
            w->SetScale(0, c.top, 350, c.bottom);
            for (int x = 0; x <= 350; x += 7) w->Line(x, c.top, x + 7, c.bottom, Red);  // something to erase
        }
        separate.FilledBox(c.x, c.top, c.x + 1, c.bottom, Grey);
        separate.Line(c.x + 1, c.top, c.x + 1, c.bottom, cursor);
        fused.EraseStripWithCursor(c.x, c.top, c.bottom, cursor);
        EXPECT_EQ(fused.Image(), separate.Image());
    }
}

// Changes are handed to Qt once per window update request; none of them may miss the paint.
TEST(StripChartWidget, EveryChangeIsRepaintedAtTheWindowsNextPaint) {
    QWidget window;
    auto* chart = new StripChartWidget(QSize(526, 95), Grey, &window);
    chart->move(10, 20);
    chart->SetScale(0, 2, 350, -2);
    window.show();
    QApplication::processEvents();
    PaintRecorder recorder;
    chart->installEventFilter(&recorder);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        recorder.region = QRegion();
        QRegion changed;
        for (double x : {20.0 + round, 150.0, 300.0 - round}) {
            chart->Line(x, 1, x, -1, Red);
            changed += chart->LastChangedRect();
        }
        QApplication::processEvents();
        EXPECT_EQ(recorder.region.intersected(changed), changed);
    }
}

TEST(StripChartWidget, ReportsMouseMovesInChartCoordinates) {
    StripChartWidget chart(QSize(526, 131), Grey);
    chart.SetScale(0, 2, 350, -2);
    double x = -1, y = -1;
    chart.onMouseMove = [&](double cx, double cy) {
        x = cx;
        y = cy;
    };
    QMouseEvent move(QEvent::MouseMove, QPointF(262.5, 65), QPointF(262.5, 65), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    EXPECT_DOUBLE_EQ(x, 175);
    EXPECT_DOUBLE_EQ(y, 0);
}

}  // namespace
}  // namespace kyrin
