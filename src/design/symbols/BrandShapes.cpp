/*
 * Turns a rectangle into the closed outline of a four-tipped star, centred in it and sized by its
 * shorter side, from points placed by angle.
 */
#include "design/symbols/BrandShapes.h"

#include "design/paint/OFinite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra {

QPainterPath SparkleShape::path(const QRectF& rect) const {
    const double cx = rect.center().x(), cy = rect.center().y();
    const double R = std::min(rect.width(), rect.height()) * 0.5;
    const double r = oFinite(inner, 1e3) * R;
    const double o = oFinite(outerOffset, 1e6);
    // Angles run clockwise from the right because y grows downwards: with no offset the first tip,
    // at -90, is the topmost.
    auto at = [&](double deg, double d) {
        const double a = deg * std::numbers::pi / 180.0;
        return QPointF(cx + d * std::cos(a), cy + d * std::sin(a));
    };
    QPainterPath path;
    path.moveTo(at(-90 + o, R));
    path.quadTo(at(-45 + o, r), at(0 + o, R));
    path.quadTo(at(45 + o, r), at(90 + o, R));
    path.quadTo(at(135 + o, r), at(180 + o, R));
    path.quadTo(at(225 + o, r), at(-90 + o, R));
    path.closeSubpath();
    return path;
}

} // namespace ovra
