/*
 * Turns a series of fractions into a smooth line or a closed area, and supplies the arithmetic for
 * animating between series. Values can first be thinned by decimate, then points places them in a
 * rectangle and path joins them with cubic curves. controlTop and controlBottom give the vertical
 * reach of that curve from the same points, so their control point formula must stay equal to the
 * one in path.
 */
#include "design/charts/StreamLine.h"

#include <algorithm>
#include <cmath>

namespace ovra {

// The result takes the longer length, so series of different lengths can be mixed and the empty
// zero() changes nothing: {1, 2} + {3} gives {4, 2}.
AnimatableVector AnimatableVector::operator+(const AnimatableVector& b) const {
    AnimatableVector out;
    const size_t n = std::max(values.size(), b.values.size());
    out.values.resize(n);
    for (size_t i = 0; i < n; ++i)
        out.values[i] = (i < values.size() ? values[i] : 0.0) + (i < b.values.size() ? b.values[i] : 0.0);
    return out;
}

AnimatableVector AnimatableVector::operator-(const AnimatableVector& b) const {
    AnimatableVector out;
    const size_t n = std::max(values.size(), b.values.size());
    out.values.resize(n);
    for (size_t i = 0; i < n; ++i)
        out.values[i] = (i < values.size() ? values[i] : 0.0) - (i < b.values.size() ? b.values[i] : 0.0);
    return out;
}

void AnimatableVector::scale(double s) {
    for (double& v : values) v *= s;
}

double AnimatableVector::magnitudeSquared() const {
    double sum = 0;
    for (double v : values) sum += v * v;
    return sum;
}

QList<QPointF> StreamLine::points(const std::vector<double>& values, const QSizeF& size) {
    QList<QPointF> out;
    const size_t n = values.size();
    const double w = size.width(), h = size.height();
    // Two values are the least that keep n - 1 below from being zero; the negated test also turns
    // away a NaN width.
    if (n < 2 || !(w > 0)) return out;
    out.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) {
        const double v = values[i];
        const double c = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
        // y grows downwards, so high values get a small y: at height 100, 0 lands at 96, 0.5 at 50
        // and 1 at 4.
        out.push_back({static_cast<double>(i) * w / static_cast<double>(n - 1), (1 - c) * h * 0.92 + 0.04 * h});
    }
    return out;
}

QPainterPath StreamLine::path(const QList<QPointF>& p, double h, bool closed) {
    QPainterPath path;
    const qsizetype n = p.size();
    if (n < 2) return path;
    // An area starts on the base line under the first point and returns to it under the last, so
    // closing it runs along the base.
    if (closed) {
        path.moveTo(p[0].x(), h);
        path.lineTo(p[0]);
    } else {
        path.moveTo(p[0]);
    }
    // Past either end the end point stands in for the missing neighbour.
    auto at = [&](qsizetype i) { return p[std::clamp<qsizetype>(i, 0, n - 1)]; };
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // A sixth of the distance between the neighbours gives both segments at a point the same
        // slope. For (0,0), (6,6), (12,0) the first segment gets the control points (1,1) and
        // (4,6).
        const QPointF c1 = p[i] + (at(i + 1) - at(i - 1)) / 6.0;
        const QPointF c2 = p[i + 1] - (at(i + 2) - at(i)) / 6.0;
        path.cubicTo(c1, c2, p[i + 1]);
    }
    if (closed) {
        path.lineTo(p[n - 1].x(), h);
        path.closeSubpath();
    }
    return path;
}

namespace {

// The least (or with `lowest` the greatest) y of the open path's control points.
double controlEdge(const QList<QPointF>& p, bool lowest) {
    const qsizetype n = p.size();
    if (n < 2) return 0;
    // The control points as path() places them, computed the same way.
    auto at = [&](qsizetype i) { return p[std::clamp<qsizetype>(i, 0, n - 1)]; };
    double edge = p[0].y();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF c1 = p[i] + (at(i + 1) - at(i - 1)) / 6.0;
        const QPointF c2 = p[i + 1] - (at(i + 2) - at(i)) / 6.0;
        // A cubic curve stays within the hull of its control points, so these extremes bound the
        // drawn line even where it swings past the data.
        edge = lowest ? std::max({edge, c1.y(), c2.y(), p[i + 1].y()}) : std::min({edge, c1.y(), c2.y(), p[i + 1].y()});
    }
    return edge;
}

} // namespace

double StreamLine::controlTop(const QList<QPointF>& p) { return controlEdge(p, false); }

double StreamLine::controlBottom(const QList<QPointF>& p) { return controlEdge(p, true); }

std::vector<double> StreamLine::decimate(const std::vector<double>& values, double width) {
    const size_t columns = static_cast<size_t>(std::max(1.0, std::ceil(std::isfinite(width) ? width : 1.0)));
    // The limit is the longest possible result: the first value, two per column and the last. At
    // width 100, up to 202 values come back untouched, NaN included.
    if (values.size() <= 2 * columns + 2) return values;
    std::vector<double> out;
    out.reserve(2 * columns + 2);
    const size_t n = values.size();
    auto clean = [](double v) { return std::isnan(v) ? 0.0 : v; };
    out.push_back(clean(values.front()));
    for (size_t c = 0; c < columns; ++c) {
        // The first and last values are kept separately, so the columns share only those between:
        // 1000 values in 100 columns give 1 to 9, 10 to 19 and finally 990 to 998.
        const size_t begin = std::max<size_t>(1, c * n / columns), end = std::min(n - 1, (c + 1) * n / columns);
        if (begin >= end) continue;
        size_t lo = begin, hi = begin;
        for (size_t i = begin; i < end; ++i) {
            if (clean(values[i]) < clean(values[lo])) lo = i;
            if (clean(values[i]) > clean(values[hi])) hi = i;
        }
        out.push_back(clean(values[std::min(lo, hi)]));
        // A flat column has one index for both extremes and adds a single value.
        if (lo != hi) out.push_back(clean(values[std::max(lo, hi)]));
    }
    out.push_back(clean(values.back()));
    return out;
}

} // namespace ovra
