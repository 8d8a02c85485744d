#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include "readout/strip_chart.h"

namespace kyrin {

/// A picture area with a user coordinate system and a persistent drawing surface: what is
/// drawn stays in an image of the widget's size, and only the pixels a call changed are
/// repainted.
class StripChartWidget : public QWidget {
  public:
    StripChartWidget(QSize size, QColor background, QWidget* parent = nullptr);

    /// The values at the left, top, right and bottom edges; later drawing uses them.
    void SetScale(double left, double top, double right, double bottom);
    const ChartFrame& Scale() const { return frame_; }

    /// A one-pixel line between two points in chart coordinates; parts outside the area are cut off.
    void Line(double x1, double y1, double x2, double y2, QColor colour);
    /// A filled box with corners (x1, y1) and (x2, y2), both edges included.
    void FilledBox(double x1, double y1, double x2, double y2, QColor colour);
    /// The sweep's step ahead: FilledBox(x, top, x + 1, bottom) in the background colour, then
    /// Line(x + 1, top, x + 1, bottom) in `cursor`, with each row written once where the cursor is
    /// the strip's right column.
    void EraseStripWithCursor(double x, double top, double bottom, QColor cursor);
    /// Fills the whole area with the background colour.
    void Clear();

    /// Gathers the repaint requests of the drawing calls made during its life into one.
    class UpdateBatch {
      public:
        explicit UpdateBatch(StripChartWidget& w) : w_(w) { ++w_.batchDepth_; }
        ~UpdateBatch();
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

      private:
        StripChartWidget& w_;
    };

    /// Called with the pointer position in chart coordinates whenever the mouse moves over the area.
    std::function<void(double x, double y)> onMouseMove;

    const QImage& Image() const { return image_; }
    QColor Background() const { return background_; }
    /// The pixels of the last drawing call, as handed to update().
    QRect LastChangedRect() const { return lastChanged_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint ToPixel(double x, double y) const;
    void Changed(QRect rect);
    void RequestRepaint(const QRect& rect);

    QImage image_;
    QColor background_;
    ChartFrame frame_;
    QRect lastChanged_;
    QRect pending_;  // changed during an UpdateBatch, not yet handed to update()
    int batchDepth_ = 0;
    // The window's update request that a change asked for is still to come: later changes are
    // gathered here and handed to update() when it comes, before the window paints.
    bool requestOutstanding_ = false;
    QRect unrequested_;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace kyrin
