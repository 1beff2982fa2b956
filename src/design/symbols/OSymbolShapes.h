#pragma once
// Paths the symbols are built from, on the 24 x 24 symbol grid.
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <initializer_list>

namespace ovra::symbolshape {

QPainterPath poly(std::initializer_list<QPointF> pts, bool close = false);
QPainterPath circle(double cx, double cy, double r);
QPainterPath rrect(double x, double y, double w, double h, double r);
QPainterPath check(double s = 1, double dx = 0, double dy = 0);
QPainterPath cross(double s, double cx = 12, double cy = 12);
QPainterPath sparkle(double cx, double cy, double r);
QPainterPath folder();
QPainterPath doc();
QPainterPath shield();
QPainterPath drive();
QPainterPath gear();
// An eye's outline across the grid, its lids `open` above and below the middle at their highest.
QPainterPath eyeLid(double open);
// A filled arrowhead whose tip lies `ahead` past `at` in direction `dir` (a unit vector).
QPainterPath arrowhead(QPointF at, QPointF dir, double ahead = 2.6, double back = 1.6, double half = 3.2);
// The point at `degrees` (counter-clockwise from three o'clock) on a circle around (12, 12).
QPointF onCircle(double r, double degrees);
// The point at `degrees` on a circle of radius r around `centre`.
QPointF onCircle(QPointF centre, double r, double degrees);
// A round-capped, round-joined pen for strokes drawn straight with the painter.
QPen roundPen(const QColor& c, double w);
QPainterPath rotated(const QPainterPath& path, double degrees, double cx = 12, double cy = 12);

} // namespace ovra::symbolshape
