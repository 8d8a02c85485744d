#include "ui/widgets/strip_chart_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kyrin {

namespace {

// Far enough outside any chart to be cut off, near enough to stay in int range.
constexpr double PixelLimit = 1e6;

int ClampedPixel(double v) {
    if (std::isnan(v)) return static_cast<int>(PixelLimit);
    return static_cast<int>(std::lround(std::clamp(v, -PixelLimit, PixelLimit)));
}

// Liang-Barsky: shortens the segment to the part inside `area` (pixel centres); false when
// nothing of it is inside.
bool ClipToArea(double& x1, double& y1, double& x2, double& y2, const QRect& area) {
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - area.left(), area.right() - x1, y1 - area.top(), area.bottom() - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

}  // namespace

StripChartWidget::StripChartWidget(QSize size, QColor background, QWidget* parent)
    : QWidget(parent), image_(size, QImage::Format_RGB32), background_(background) {
    setFixedSize(size);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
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
    if (lastChanged_.isEmpty()) return;
    if (batchDepth_ > 0) {
        pending_ = pending_.united(lastChanged_);
    } else {
        RequestRepaint(lastChanged_);
    }
}

StripChartWidget::UpdateBatch::~UpdateBatch() {
    if (--w_.batchDepth_ == 0 && !w_.pending_.isEmpty()) {
        w_.RequestRepaint(w_.pending_);
        w_.pending_ = QRect();
    }
}

void StripChartWidget::RequestRepaint(const QRect& rect) {
    // Qt paints what update() marked when the window's update request comes, and the readout
    // loop changes the picture many times before that: one update() per request is enough, the
    // rest is marked when the request arrives (the window sees it before it paints).
    if (requestOutstanding_) {
        unrequested_ = unrequested_.united(rect);
        return;
    }
    update(rect);
    if (!isVisible() || !updatesEnabled()) return;  // no request comes: the next show paints all
    QWidget* top = window();
    if (top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        top->installEventFilter(this);
        watchedWindow_ = top;
    }
    requestOutstanding_ = true;
}

bool StripChartWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && watched == watchedWindow_) {
        requestOutstanding_ = false;
        if (!unrequested_.isEmpty()) {
            update(unrequested_);
            unrequested_ = QRect();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StripChartWidget::Line(double x1, double y1, double x2, double y2, QColor colour) {
    // One-pixel lines straight into the image (Bresenham): no painter to set up per segment,
    // which the readout loop would pay for nine times a cycle.
    lastChanged_ = QRect();
    const ChartPoint a = ChartToPixel(x1, y1, image_.width(), image_.height(), frame_);
    const ChartPoint b = ChartToPixel(x2, y2, image_.width(), image_.height(), frame_);
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    // Ends far outside are first brought within a million pixels (which changes no visible
    // pixel and keeps the clipping exact), then the line is cut to the area, so only visible
    // pixels are walked.
    double ax = std::clamp(a.x, -PixelLimit, PixelLimit), ay = std::clamp(a.y, -PixelLimit, PixelLimit);
    double bx = std::clamp(b.x, -PixelLimit, PixelLimit), by = std::clamp(b.y, -PixelLimit, PixelLimit);
    const QRect area = image_.rect();
    if (!ClipToArea(ax, ay, bx, by, area)) return;
    auto inX = [&](double v) {
        return std::clamp(static_cast<int>(std::lround(v)), area.left(), area.right());
    };
    auto inY = [&](double v) {
        return std::clamp(static_cast<int>(std::lround(v)), area.top(), area.bottom());
    };
    int x = inX(ax), y = inY(ay);
    const int xe = inX(bx), ye = inY(by);
    const QRect changed = QRect(QPoint(x, y), QPoint(xe, ye)).normalized();
    const QRgb rgb = colour.rgb();
    // The pixels are reached from one pointer: scanLine() on a writable image checks for
    // sharing at every call, which cost more than the pixel it returns.
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    if (x == xe) {  // the cursor and every step of a trace within one column
        const qsizetype step = y < ye ? stride : -stride;
        uchar* pixel = bits + y * stride + x * qsizetype{sizeof(QRgb)};
        for (int n = std::abs(ye - y); n >= 0; --n, pixel += step) *reinterpret_cast<QRgb*>(pixel) = rgb;
        Changed(changed);
        return;
    }
    const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
    const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = rgb;
        if (x == xe && y == ye) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    Changed(changed);
}

void StripChartWidget::FilledBox(double x1, double y1, double x2, double y2, QColor colour) {
    lastChanged_ = QRect();
    const QRect visible = QRect(ToPixel(x1, y1), ToPixel(x2, y2)).normalized().intersected(image_.rect());
    if (visible.isEmpty()) return;
    const QRgb rgb = colour.rgb();
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const int width = visible.width();
    uchar* row = bits + visible.top() * stride + visible.left() * qsizetype{sizeof(QRgb)};
    for (int y = visible.top(); y <= visible.bottom(); ++y, row += stride) {
        QRgb* line = reinterpret_cast<QRgb*>(row);
        for (int k = 0; k < width; ++k) line[k] = rgb;  // a strip of a few pixels: no call per row
    }
    Changed(visible);
}

void StripChartWidget::EraseStripWithCursor(double x, double top, double bottom, QColor cursor) {
    const QRect area = image_.rect();
    const QRect strip = QRect(ToPixel(x, top), ToPixel(x + 1, bottom)).normalized().intersected(area);
    // Where Line puts the cursor: the pixel nearest each end, when both lie inside the area.
    const ChartPoint a = ChartToPixel(x + 1, top, image_.width(), image_.height(), frame_);
    const ChartPoint b = ChartToPixel(x + 1, bottom, image_.width(), image_.height(), frame_);
    auto inside = [&](ChartPoint p) {
        return p.x >= area.left() && p.x <= area.right() && p.y >= area.top() && p.y <= area.bottom();
    };
    const bool cursorIsRightColumn =
        !strip.isEmpty() && inside(a) && inside(b) && std::lround(a.x) == strip.right() &&
        std::lround(std::min(a.y, b.y)) == strip.top() && std::lround(std::max(a.y, b.y)) == strip.bottom();
    if (!cursorIsRightColumn) {
        FilledBox(x, top, x + 1, bottom, background_);
        Line(x + 1, top, x + 1, bottom, cursor);
        return;
    }
    const QRgb erased = background_.rgb();
    const QRgb line = cursor.rgb();
    uchar* const bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const int cursorColumn = strip.width() - 1;
    uchar* row = bits + strip.top() * stride + strip.left() * qsizetype{sizeof(QRgb)};
    for (int y = strip.top(); y <= strip.bottom(); ++y, row += stride) {
        QRgb* pixels = reinterpret_cast<QRgb*>(row);
        for (int k = 0; k < cursorColumn; ++k) pixels[k] = erased;
        pixels[cursorColumn] = line;
    }
    Changed(strip);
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
