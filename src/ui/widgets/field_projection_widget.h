#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "configuration/magnetometer_fit.h"

namespace kyrin {

/// Magnetometer samples drawn on the three planes XY, XZ and YZ side by side, with the fitted
/// ellipsoid's outline on each, so that a person turning the sensor sees which parts of the
/// shell are still empty.
class FieldProjectionWidget : public QWidget {
  public:
    explicit FieldProjectionWidget(QWidget* parent);

    /// The samples to draw (at most a few thousand of them are drawn, spread over the whole set).
    void SetSamples(const std::vector<FieldVector>& samples);
    /// The fitted ellipsoid, or nothing for none.
    void SetFit(const std::optional<EllipsoidFit>& fit);

    QSize sizeHint() const override { return {660, 240}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<FieldVector> shown_;
    std::optional<EllipsoidFit> fit_;
};

}  // namespace kyrin
