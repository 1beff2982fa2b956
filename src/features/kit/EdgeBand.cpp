/*
 * Fills a widget with the surface colour at the opacity set for the current appearance and draws a
 * hairline along the chosen edge.
 */
#include "features/kit/EdgeBand.h"

#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>
#include <QPen>

namespace ovra {

EdgeBand::EdgeBand(Style style, QWidget* parent) : QWidget(parent), style_(style) {}

void EdgeBand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    p.fillRect(rect(), OColor::surface.opacity(dark ? style_.darkOpacity : style_.lightOpacity).resolve(dark));
    const QColor hairline = OColor::hairline.resolve(dark);
    if (style_.hairline == Edge::trailing) {
        p.fillRect(QRect(width() - 1, 0, 1, height()), hairline);
        return;
    }
    p.setPen(QPen(hairline, 1));
    // Half a pixel inwards is the middle of the edge row: a height of 40 puts the bottom line at
    // 39.5.
    const double y = style_.hairline == Edge::top ? 0.5 : height() - 0.5;
    p.drawLine(QPointF(0, y), QPointF(width(), y));
}

} // namespace ovra
