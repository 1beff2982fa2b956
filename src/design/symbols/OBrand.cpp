/*
 * Supplies the brand gradients and paints a shape as a lit spark. The factories wrap either kind
 * of shape in a function from a square to a path, so that outline and paint build the same path
 * for the same centre, and a shadow drawn from the outline fits the spark.
 */
#include "design/symbols/OBrand.h"

#include "design/paint/OPaint.h"

#include <QPainter>

#include <algorithm>

namespace ovra {

QLinearGradient OBrand::tileGradient(const QRectF& rect) {
    return OPaint::linearTopLeadingToBottomTrailing(rect, {c1(), c2(), c3()});
}

QLinearGradient OBrand::sparkFill(const QRectF& rect) {
    return OPaint::linearTopLeadingToBottomTrailing(rect, {QColor(243, 240, 254), QColor(203, 187, 238)});
}

FacetedSpark FacetedSpark::of(const CrossMarkShape& s, double size, bool facets) {
    // The shape is captured by value, so the spark may outlive the shape it was made from.
    return {[s](const QRectF& r) { return s.path(r); }, size, facets};
}

FacetedSpark FacetedSpark::of(const SparkleShape& s, double size, bool facets) {
    return {[s](const QRectF& r) { return s.path(r); }, size, facets};
}

// The floor of 0.5 takes over below a size of about 42, where 1.2 % would be thinner.
double FacetedSpark::rimWidth(double size) { return std::max(size * 0.012, 0.5); }

QRectF FacetedSpark::square(const QPointF& centre) const { return {centre.x() - size / 2, centre.y() - size / 2, size, size}; }

void FacetedSpark::paint(QPainter& p, const QPointF& centre) const {
    const QRectF sq = square(centre);
    const QPainterPath path = shape(sq);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.fillPath(path, OBrand::sparkFill(sq));
    if (facets) {
        QLinearGradient shade(sq.topLeft(), sq.bottomRight());
        shade.setColorAt(0, Qt::transparent);
        shade.setColorAt(0.52, Qt::transparent);
        shade.setColorAt(1, OPaint::withAlpha(QColor(203, 182, 240), 0.55));
        p.fillPath(path, shade);

        const QPointF hc = centre + QPointF(size * -0.11, size * -0.13);
        // The gradient has faded out at 0.13 of the size, inside the ellipse's half axes of 0.15
        // and 0.18, so the ellipse shows no edge.
        QRadialGradient light(hc, size * 0.13);
        light.setColorAt(0, Qt::white);
        light.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
        p.setBrush(light);
        p.drawEllipse(hc, size * 0.15, size * 0.18);

        QLinearGradient rim(sq.topLeft(), sq.center());
        rim.setColorAt(0, OPaint::withAlpha(Qt::white, 0.95));
        rim.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
        // Without this the highlight's brush would fill the whole path when the rim is drawn.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(rim), rimWidth(size)));
        p.drawPath(path);
    }
    p.restore();
}

} // namespace ovra
