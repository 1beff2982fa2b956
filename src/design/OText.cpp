/*
 * Measures, shortens and paints single-line text; each call builds its metrics from the font
 * passed in, so nothing is kept between calls.
 */
#include "design/OText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ovra {

QString OText::elided(const QString& text, const QFont& font, double width) {
    // A negative width counts as 0.
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

double OText::width(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

double OText::height(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

void OText::line(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                 Qt::Alignment align) {
    // Save and restore keep this font and pen out of the caller's later drawing.
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, static_cast<int>(align | Qt::TextSingleLine), elided(text, font, rect.width()));
    p.restore();
}

} // namespace ovra
