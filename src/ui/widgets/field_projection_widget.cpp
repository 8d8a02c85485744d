/*
 * Draws a thinned set of magnetometer samples and an optional fitted ellipsoid as three
 * side-by-side projections. SetSamples and SetFit each store their part and request a repaint, in
 * either order. paintEvent then works out one centre and one reach from both and uses them for all
 * panels.
 */
#include "ui/widgets/field_projection_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kyrin {

namespace {

constexpr size_t MostPointsDrawn = 3000;

// The two numbers index the components of a FieldVector, and equally the fit's offset and
// semi-axes.
struct Plane {
    size_t horizontal;
    size_t vertical;
    const char* name;
};
constexpr Plane Planes[] = {{0, 1, "X-Y"}, {0, 2, "X-Z"}, {1, 2, "Y-Z"}};

}  // namespace

FieldProjectionWidget::FieldProjectionWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(480, 180);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void FieldProjectionWidget::SetSamples(const std::vector<FieldVector>& samples) {
    shown_.clear();
    // Taking every step-th sample keeps the count at 3000 or below: 7000 samples give 7000 / 3000
    // + 1 = 3, so 2334 are drawn, while 2999 give 1 and all are kept.
    const size_t step = std::max<size_t>(1, samples.size() / MostPointsDrawn + 1);
    for (size_t k = 0; k < samples.size(); k += step) shown_.push_back(samples[k]);
    update();
}

void FieldProjectionWidget::SetFit(const std::optional<EllipsoidFit>& fit) {
    fit_ = fit;
    update();
}

void FieldProjectionWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One scale for all three planes, around the fit's centre (or the samples' box), so the
    // shapes compare.
    FieldVector centre{};
    // Starting at 1 keeps the division in `at` defined when there is neither a fit nor a sample.
    double reach = 1.0;
    if (fit_) {
        centre = fit_->offset;
        reach = *std::max_element(fit_->semiAxes.begin(), fit_->semiAxes.end());
    } else if (!shown_.empty()) {
        FieldBox box;
        for (const FieldVector& p : shown_) box.Take(p);
        centre = box.Centre();
        reach = std::max(reach, box.HalfWidth());
    }
    // Samples may lie outside the fitted ellipsoid, so the reach grows until the farthest one fits
    // on every axis.
    for (const FieldVector& p : shown_)
        for (size_t i = 0; i < 3; ++i) reach = std::max(reach, std::abs(p[i] - centre[i]));
    reach *= 1.1;

    const int panels = 3;
    const int gap = 8;
    // The panels are square, limited by width or height: 660 by 240 gives min(628 / 3, 216), about
    // 209. The 24 pixels hold the 20-pixel caption strip and 4 below.
    const double side =
        std::min((width() - gap * (panels + 1)) / static_cast<double>(panels), height() - 24.0);
    for (int k = 0; k < panels; ++k) {
        const Plane& plane = Planes[k];
        const QRectF box(gap + k * (side + gap), 20, side, side);
        painter.setPen(QPen(Qt::gray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(box.left(), 2, box.width(), 16), Qt::AlignCenter, plane.name);
        // The centre maps to the middle of the box and a distance of `reach` to its edge; y is
        // subtracted because pixels count downwards.
        const auto at = [&](double h, double v) {
            return QPointF(box.center().x() + (h - centre[plane.horizontal]) / reach * side / 2,
                           box.center().y() - (v - centre[plane.vertical]) / reach * side / 2);
        };
        painter.setPen(QPen(QColor(0, 90, 200), 2));
        for (const FieldVector& p : shown_) painter.drawPoint(at(p[plane.horizontal], p[plane.vertical]));
        if (fit_) {
            QPainterPath outline;
            // Steps of 5 degrees; the 73rd point repeats the first and so closes the outline.
            for (int a = 0; a <= 72; ++a) {
                const double t = a * 2 * M_PI / 72;
                const QPointF q =
                    at(centre[plane.horizontal] + fit_->semiAxes[plane.horizontal] * std::cos(t),
                       centre[plane.vertical] + fit_->semiAxes[plane.vertical] * std::sin(t));
                a == 0 ? outline.moveTo(q) : outline.lineTo(q);
            }
            painter.setPen(QPen(QColor(220, 30, 30), 2));
            painter.drawPath(outline);
        }
    }
}

}  // namespace kyrin
