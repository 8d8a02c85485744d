#pragma once

#include <QLabel>

namespace kyrin {

/// A readout box of the main window: a right-aligned, sunken, opaque display of a fixed size,
/// rewritten every loop cycle. A label, so a new value costs a repaint of the box alone at the
/// next paint and no text layout or relayout of the frame when it is written. To assistive
/// technology it is a read-only text box named after its caption label.
class ReadoutBox : public QLabel {
  public:
    ReadoutBox(const QString& objectName, QLabel& caption, QWidget* parent = nullptr);
};

}  // namespace kyrin
