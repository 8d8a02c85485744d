// The log-log plot: its decades, the value under the pointer and a legend that stays inside.
#include "ui/widgets/log_plot_widget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>

namespace kyrin {
namespace {

TEST(LogPlotWidget, PositionsAndValuesAgreeAndThePointerIsRead) {
    LogPlotWidget plot(nullptr);
    plot.resize(520, 360);
    plot.SetTitles("Allan deviation", "tau (s)", "deg/s");
    plot.SetContent(
        {{"X Gyro", Qt::red, {{0.01, 0.05, 0.04, 0.06}, {1.0, 0.005, 0.004, 0.006}, {30.0, 0.002}}}},
        {{"slope -1/2", Qt::gray, 0.01, 0.05, 100.0, 0.0005}}, {{"ARW", Qt::blue, 1.0, 0.005}});
    for (const auto& [x, y] : {std::pair{0.01, 0.05}, std::pair{1.0, 0.005}, std::pair{30.0, 0.002}}) {
        const std::optional<std::pair<double, double>> back = plot.ValueAt(plot.PositionOf(x, y));
        ASSERT_TRUE(back);
        EXPECT_NEAR(std::log10(back->first), std::log10(x), 1e-9);
        EXPECT_NEAR(std::log10(back->second), std::log10(y), 1e-9);
    }
    const QPointF at = plot.PositionOf(1.0, 0.005);
    QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &move);
    EXPECT_EQ(plot.PointerText(), "tau 1, 0.005");
    EXPECT_FALSE(plot.ValueAt(QPointF(2, 2)));  // the margin is not the plot
}

TEST(LogPlotWidget, ALongLegendStaysInsideThePicture) {
    LogPlotWidget plot(nullptr);
    std::vector<LogPlotWidget::Curve> curves;
    for (int i = 0; i < 40; ++i)
        curves.push_back({QStringLiteral("a channel with a long name, not plotted: constant %1").arg(i),
                          Qt::red,
                          {{1.0 + i, 1.0}}});
    plot.SetContent(curves, {}, {});
    const QImage image = plot.Render(QSize(400, 300));
    // The right-most column and the bottom row stay white: nothing is drawn beyond the frame.
    for (int y = 0; y < image.height(); ++y)
        EXPECT_EQ(image.pixelColor(image.width() - 1, y), QColor(Qt::white));
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(image.pixelColor(x, image.height() - 1), QColor(Qt::white));
}

}  // namespace
}  // namespace kyrin
