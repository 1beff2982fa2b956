/*
 * Builds the gradient, centred square and full-circle track that circular gauges are painted with.
 */
#include "design/paint/ORingPaint.h"

#include "design/paint/OPaint.h"

#include <QPainter>

#include <algorithm>

namespace ovra {

QConicalGradient ORingPaint::closing(const QRectF& sq, const QList<QColor>& colors, double rotationFraction) {
    QGradientStops stops;
    const auto n = colors.size();
    // Without colours, k % n below would divide by zero.
    if (n == 0) return OPaint::conic(sq.center(), rotationFraction, {{0, Qt::transparent}, {1, Qt::transparent}});
    // Three colours give stops at 0, 1/3, 2/3 and 1, the last wrapping round to colors[0].
    for (qsizetype k = 0; k <= n; ++k) stops.push_back({static_cast<double>(k) / static_cast<double>(n), colors[k % n]});
    return OPaint::conic(sq.center(), rotationFraction, stops);
}

QRectF ORingPaint::square(const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    return {rect.center().x() - side / 2, rect.center().y() - side / 2, side, side};
}

void ORingPaint::track(QPainter& p, const QRectF& sq, double lineWidth, const QColor& color) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, lineWidth));
    // The pen straddles the ellipse, so half of lineWidth falls outside sq.
    p.drawEllipse(sq);
    p.restore();
}

} // namespace ovra
