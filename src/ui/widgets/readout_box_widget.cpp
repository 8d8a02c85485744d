#include "ui/widgets/readout_box_widget.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include "ui/toolkit/controls.h"

namespace kyrin {

ReadoutBox::ReadoutBox(const QString& objectName, QLabel& caption, QWidget* parent) : QLabel(parent) {
    ExposeShownText(*this, QAccessible::EditableText);
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setIndent(4);
    setTextFormat(Qt::PlainText);  // a number: not scanned for markup at every new value
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint event fills the background itself
    setFixedSize(84, 22);
    caption.setBuddy(this);
    setAccessibleName(caption.text());
}

const ReadoutBox::Glyphs& ReadoutBox::GlyphsForFont() {
    if (glyphs_.raw.isValid() && glyphs_.font == font() && glyphs_.dpi == logicalDpiY()) return glyphs_;
    glyphs_ = Glyphs{};
    glyphs_.font = font();
    glyphs_.dpi = logicalDpiY();
    // The glyphs and advances the shaper gives each character alone; usable when every pair
    // shapes to the sum of its parts (no kerning, no ligature), so that a text's glyph places
    // are the running sum of the advances.
    // Measured on this widget, as the label's painting measures: the screen's resolution counts.
    const QFontMetricsF metrics(font(), this);
    const QString all = QString::fromLatin1(Characters);
    QTextLayout layout(all, font(), this);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != all.size()) return glyphs_;
    glyphs_.raw = runs[0].rawFont();
    for (qsizetype k = 0; k < all.size(); ++k) {
        const auto c = static_cast<size_t>(all[k].unicode());
        glyphs_.index[c] = runs[0].glyphIndexes()[k];
        glyphs_.advance[c] = metrics.horizontalAdvance(all[k]);
        glyphs_.known[c] = true;
    }
    for (QChar a : all) {
        for (QChar b : all) {
            const qreal pair = metrics.horizontalAdvance(QString{a} + b);
            if (pair != glyphs_.advance[a.unicode()] + glyphs_.advance[b.unicode()]) return glyphs_;
        }
    }
    glyphs_.usable = true;
    return glyphs_;
}

void ReadoutBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The background Qt would fill before the paint event, with this painter instead of one more.
    const QBrush background = palette().brush(backgroundRole());
    for (const QRect& r : event->region()) painter.fillRect(r, background);
    const QString shown = text();
    const Glyphs& g = GlyphsForFont();
    bool fast = g.usable && !shown.isEmpty() && isEnabled();
    for (QChar c : shown) fast = fast && c.unicode() < 128 && g.known[c.unicode()];
    if (!fast) {
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    // A new value repaints the contents alone, inside the frame: the frame would be clipped away.
    if (!contentsRect().contains(event->rect())) drawFrame(&painter);
    // Where the label puts a right-aligned, vertically centred line: inside the contents less the
    // indent, the line's right end on the rectangle's right edge.
    QRectF area = contentsRect();
    area.setRight(area.right() - indent());
    const QRectF r = area.toAlignedRect();
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(shown.size());
    positions.reserve(shown.size());
    qreal width = 0;
    for (QChar c : shown) {
        indexes.push_back(g.index[c.unicode()]);
        positions.emplace_back(width, 0);
        width += g.advance[c.unicode()];
    }
    const qreal ascent = g.raw.ascent();
    const qreal height = ascent + g.raw.descent();
    const QPointF origin(r.x() + r.width() - width, r.y() + (r.height() - height) / 2 + ascent);
    QGlyphRun run;
    run.setRawFont(g.raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.setPen(palette().color(QPalette::Active, foregroundRole()));
    painter.drawGlyphRun(origin, run);
}

}  // namespace kyrin
