#pragma once

#include <QFont>
#include <QLabel>
#include <QRawFont>
#include <array>

namespace kyrin {

/// A readout box of the main window: a right-aligned, sunken, opaque display of a fixed size,
/// rewritten every loop cycle. A label, so a new value costs a repaint of the box alone at the
/// next paint and no text layout or relayout of the frame when it is written. To assistive
/// technology it is a read-only text box named after its caption label.
///
/// A number is painted from glyphs looked up once per font instead of being shaped at every
/// paint, in the very places the label's own painting puts them; a text with another character,
/// or a font whose number glyphs kern, is painted by the label.
class ReadoutBox : public QLabel {
  public:
    ReadoutBox(const QString& objectName, QLabel& caption, QWidget* parent = nullptr);

    /// The box's fixed size: a new value needs no measuring of its text when the frame is laid
    /// out again.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSizeHint() const override { return minimumSize(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr char Characters[] = "0123456789.,-";
    struct Glyphs {
        QFont font;
        int dpi = 0;
        QRawFont raw;
        bool usable = false;
        std::array<quint32, 128> index{};
        std::array<qreal, 128> advance{};
        std::array<bool, 128> known{};
    };
    const Glyphs& GlyphsForFont();

    Glyphs glyphs_;
};

}  // namespace kyrin
