#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace ovra {

// A series as a vector the animation can interpolate; a missing element counts as 0.
struct AnimatableVector {
    std::vector<double> values;

    static AnimatableVector zero() { return {}; }
    AnimatableVector operator+(const AnimatableVector& b) const;
    AnimatableVector operator-(const AnimatableVector& b) const;
    AnimatableVector& operator+=(const AnimatableVector& b) { return *this = *this + b; }
    AnimatableVector& operator-=(const AnimatableVector& b) { return *this = *this - b; }
    void scale(double s);
    double magnitudeSquared() const;
    bool operator==(const AnimatableVector&) const = default;
};

// The smoothed line (or the area under it) through a series of fractions.
struct StreamLine {
    AnimatableVector vector;
    bool closed = false;

    // Fractions to points: x spread over the width, 0 at 96 % and 1 at 4 % of the height.
    // Values outside 0...1 clamp; NaN counts as 0. Empty for fewer than two values or no width.
    static QList<QPointF> points(const std::vector<double>& values, const QSizeF& size);
    // A uniform Catmull-Rom spline through the points as cubic segments.
    static QPainterPath path(const QList<QPointF>& pts, double height, bool closed);
    // The open path's controlPointRect().top(), without building the path.
    static double controlTop(const QList<QPointF>& pts);
    // And its controlPointRect().bottom().
    static double controlBottom(const QList<QPointF>& pts);
    QPainterPath path(const QRectF& rect) const { return path(points(vector.values, rect.size()), rect.height(), closed); }

    // At most about two points per pixel column: each column keeps its lowest and highest value
    // in their order, so peaks survive. Series already that short are returned unchanged.
    static std::vector<double> decimate(const std::vector<double>& values, double width);
};

} // namespace ovra
