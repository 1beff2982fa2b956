/*
 * Builds the reusable outlines and points the symbol functions draw with, on a grid whose centre
 * is (12, 12). The functions return new values and keep no state, so the caller decides whether a
 * path is filled, stroked or cut. Composite outlines are merged before they are returned, so that
 * they work both filled and stroked.
 */
#include "design/symbols/OSymbolShapes.h"

#include <QTransform>

#include <cmath>
#include <numbers>

namespace ovra::symbolshape {

// An empty list gives an empty path. Closing joins the last corner to the first, where an open
// path would show two line ends.
QPainterPath poly(std::initializer_list<QPointF> pts, bool close) {
    QPainterPath path;
    bool first = true;
    for (const auto& pt : pts) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    if (close) path.closeSubpath();
    return path;
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath rrect(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath check(double s, double dx, double dy) {
    // At s = 1 the points are (6, 12.5), (10, 16) and (18.5, 7). The first y does not scale.
    return poly({{dx + 12 - 6 * s, dy + 12.5}, {dx + 12 - 2 * s, dy + 12 + 4 * s}, {dx + 12 + 6.5 * s, dy + 12 - 5 * s}});
}

QPainterPath cross(double s, double cx, double cy) {
    QPainterPath path;
    path.moveTo(cx - s, cy - s);
    path.lineTo(cx + s, cy + s);
    path.moveTo(cx + s, cy - s);
    path.lineTo(cx - s, cy + s);
    return path;
}

QPainterPath sparkle(double cx, double cy, double r) {
    QPainterPath path;
    const double k = r * 0.18;
    path.moveTo(cx, cy - r);
    // Control points close to the centre, 0.18 of r away on both axes, pull the sides inwards
    // between the four tips.
    path.quadTo(cx + k, cy - k, cx + r, cy);
    path.quadTo(cx + k, cy + k, cx, cy + r);
    path.quadTo(cx - k, cy + k, cx - r, cy);
    path.quadTo(cx - k, cy - k, cx, cy - r);
    path.closeSubpath();
    return path;
}

QPainterPath folder() {
    QPainterPath path = rrect(2, 6, 20, 14, 2.5);
    path.addPath(poly({{2.5, 8}, {2.5, 5.5}, {3.5, 4}, {9, 4}, {11, 6.5}, {11, 8}}, true));
    // The tab overlaps the body between y 6 and 8; merging removes the inner lines a stroke would
    // show.
    return path.simplified();
}

QPainterPath doc() { return poly({{5, 2.5}, {14, 2.5}, {19.5, 8}, {19.5, 21.5}, {5, 21.5}}, true); }

QPainterPath shield() {
    QPainterPath path;
    path.moveTo(12, 2);
    path.lineTo(20, 5);
    path.cubicTo(20, 13, 17, 19, 12, 22);
    path.cubicTo(7, 19, 4, 13, 4, 5);
    path.closeSubpath();
    return path;
}

QPainterPath drive() { return rrect(2, 7, 20, 11, 3); }

QPainterPath eyeLid(double open) {
    QPainterPath path;
    path.moveTo(2, 12);
    // A quadratic curve rises only halfway to its control point: with open = 10 it peaks at y 7, 5
    // above the middle.
    path.quadTo(12, 12 - open, 22, 12);
    path.quadTo(12, 12 + open, 2, 12);
    return path;
}

QPainterPath gear() {
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        // The tooth reaches down to y 6.5 and the disc begins at 4.5, so they overlap and merge.
        QPainterPath tooth = rrect(10.2, 1.5, 3.6, 5, 1);
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45.0);
        t.translate(-12, -12);
        path.addPath(t.map(tooth));
    }
    path.addPath(circle(12, 12, 7.5));
    return path.simplified();
}

QPainterPath arrowhead(QPointF at, QPointF dir, double ahead, double back, double half) {
    // The normal is dir turned by a quarter. A dir that is not of length 1 would scale all three
    // distances.
    const QPointF normal(-dir.y(), dir.x());
    return poly({at + dir * ahead, at - dir * back + normal * half, at - dir * back - normal * half}, true);
}

QPointF onCircle(double r, double degrees) {
    const double a = degrees * 3.14159265358979 / 180.0;
    // Minus, because y grows downwards: 90 degrees gives (12, 12 - r).
    return {12 + r * std::cos(a), 12 - r * std::sin(a)};
}

QPointF onCircle(QPointF centre, double r, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {centre.x() + r * std::cos(a), centre.y() - r * std::sin(a)};
}

QPen roundPen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

QPainterPath rotated(const QPainterPath& path, double degrees, double cx, double cy) {
    QTransform t;
    t.translate(cx, cy);
    // Positive degrees turn clockwise on this grid, opposite to onCircle.
    t.rotate(degrees);
    t.translate(-cx, -cy);
    return t.map(path);
}

} // namespace ovra::symbolshape
