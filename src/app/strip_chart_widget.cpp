/*
 * Keeps a chart in an off-screen image and shows it on screen. The drawing methods turn chart
 * coordinates into pixels through the current frame, paint into the image and pass the touched
 * rectangle to Changed, which schedules a repaint; paintEvent then only copies from the image.
 * SetScale affects later calls and leaves what is already drawn as it is. Mouse positions take the
 * opposite way, from pixels to chart coordinates, and go to the onMouseMove callback.
 */
#include "app/strip_chart_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kyrin {

namespace {

// Far enough outside any chart to be cut off, near enough to stay in int range.
constexpr double PixelLimit = 1e6;

// NaN passes through clamp and has no defined rounding, so it is sent off the chart; infinities
// end at the limits.
int ClampedPixel(double v) {
    if (std::isnan(v)) return static_cast<int>(PixelLimit);
    return static_cast<int>(std::lround(std::clamp(v, -PixelLimit, PixelLimit)));
}

}  // namespace

StripChartWidget::StripChartWidget(QSize size, QColor background, QWidget* parent)
    : QWidget(parent), image_(size, QImage::Format_RGB32), background_(background) {
    setFixedSize(size);
    setCursor(Qt::CrossCursor);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    // The image covers the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_.fill(background_);
}

void StripChartWidget::SetScale(double left, double top, double right, double bottom) {
    frame_ = {left, top, right, bottom};
}

QPoint StripChartWidget::ToPixel(double x, double y) const {
    const ChartPoint p = ChartToPixel(x, y, image_.width(), image_.height(), frame_);
    return {ClampedPixel(p.x), ClampedPixel(p.y)};
}

void StripChartWidget::Changed(QRect rect) {
    lastChanged_ = rect.intersected(image_.rect());
    if (!lastChanged_.isEmpty()) update(lastChanged_);
}

void StripChartWidget::Line(double x1, double y1, double x2, double y2, QColor colour) {
    const QPoint a = ToPixel(x1, y1);
    const QPoint b = ToPixel(x2, y2);
    QPainter painter(&image_);
    painter.setPen(QPen(colour, 0));
    painter.drawLine(a, b);
    // The ends may come in either order; the extra pixel leaves room for the pen.
    Changed(QRect(a, b).normalized().adjusted(-1, -1, 1, 1));
}

void StripChartWidget::FilledBox(double x1, double y1, double x2, double y2, QColor colour) {
    const QRect box = QRect(ToPixel(x1, y1), ToPixel(x2, y2)).normalized();
    const QRect visible = box.intersected(image_.rect());
    if (!visible.isEmpty()) {
        QPainter painter(&image_);
        painter.fillRect(visible, colour);
    }
    Changed(visible);
}

void StripChartWidget::Clear() {
    image_.fill(background_);
    Changed(image_.rect());
}

void StripChartWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void StripChartWidget::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) {
        const QPointF pos = event->position();
        const ChartPoint p = PixelToChart(pos.x(), pos.y(), image_.width(), image_.height(), frame_);
        onMouseMove(p.x, p.y);
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace kyrin
