#pragma once

#include <QPainterPath>
#include <QRectF>

namespace ovra {

// A four-point sparkle: tips on the circle of the shorter side, quadratic arms whose control
// points lie at `inner` of the radius on the diagonals; outerOffset turns it clockwise (degrees).
struct SparkleShape {
    double inner = 0;
    double outerOffset = 0;

    QPainterPath path(const QRectF& rect) const;
};

// The sparkle turned by 45 degrees into a slim cross.
struct CrossMarkShape {
    double waist = 0;

    QPainterPath path(const QRectF& rect) const { return SparkleShape{waist, 45}.path(rect); }
};

} // namespace ovra
