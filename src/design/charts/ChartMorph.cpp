/*
 * Turns series into points, interpolates between two point lists and times the frames. points()
 * can supply both ends of a morph, moved() measures the travel between them, nextFrame() turns
 * travel into a paint time, and progress() gives the share that between() takes. moved() answers
 * in point units while nextFrame() expects device pixels, so the two need the same scale. The only
 * state is the frame interval, which nextFrame() takes as an argument, not from here.
 */
#include "design/charts/ChartMorph.h"

#include "design/charts/StreamLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

namespace {

double frameInterval_ = ChartMorph::defaultFrameInterval;

double lerp(double a, double b, double t) {
    const bool fa = std::isfinite(a), fb = std::isfinite(b);
    if (!fa && !fb) return 0;
    if (!fa) return b;
    if (!fb) return a;
    return a + (b - a) * t;
}

} // namespace

double ChartMorph::frameInterval() { return frameInterval_; }

void ChartMorph::setFrameInterval(double seconds) {
    // A rejected value leaves the previous interval in force.
    if (std::isfinite(seconds) && seconds > 0) frameInterval_ = seconds;
}

double ChartMorph::progress(double start, double now) {
    const double elapsed = now - start;
    if (!std::isfinite(elapsed) || elapsed >= duration) return 1;
    return std::clamp(elapsed / duration, 0.0, 1.0);
}

QList<QPointF> ChartMorph::between(const QList<QPointF>& from, const QList<QPointF>& to, double t) {
    // std::clamp would let NaN through, so it is caught first.
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    if (from.isEmpty() || to.isEmpty() || t >= 1) return to;
    if (t <= 0) return from;
    const qsizetype n = std::max(from.size(), to.size());
    QList<QPointF> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = from[std::min(i, from.size() - 1)];
        const QPointF& b = to[std::min(i, to.size() - 1)];
        out.push_back({lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t)});
    }
    return out;
}

double ChartMorph::moved(const QList<QPointF>& a, const QList<QPointF>& b) {
    constexpr double far = std::numeric_limits<double>::infinity();
    if (a.size() != b.size()) return far;
    double most = 0;
    const auto along = [&](double p, double q) {
        if (std::isfinite(p) != std::isfinite(q)) return far;
        return std::isfinite(p) ? std::abs(p - q) : 0.0;
    };
    for (qsizetype i = 0; i < a.size(); ++i) most = std::max({most, along(a[i].x(), b[i].x()), along(a[i].y(), b[i].y())});
    return most;
}

double ChartMorph::nextFrame(double elapsed, double travel, double tick) {
    // The negated test also catches NaN.
    if (!(elapsed >= 0)) elapsed = 0;
    if (!(tick > 0) || !(travel > 0) || elapsed >= duration) return duration;
    // Half a pixel's share of the duration, to the nearest whole tick.
    const double ticks = std::round(std::min(0.5 * duration / travel / tick, duration / tick + 1));
    // With travel 5 and tick 0.05, 1.9 ticks round to 2, a step of 0.1 s; after 0.1 the next frame
    // is at 0.2.
    const double step = tick * std::max(1.0, ticks);
    // The grid's next point after `elapsed`, with a margin for rounding in the clock.
    const double next = (std::floor(elapsed / step + 1e-9) + 1) * step;
    return std::min(next, duration);
}

QList<QPointF> ChartMorph::points(const std::vector<double>& values, const QSizeF& size) {
    const double w = size.width();
    // At width 100, 203 values are thinned but 202 are not.
    if (static_cast<double>(values.size()) > 2 * w + 2 && w > 0) return StreamLine::points(StreamLine::decimate(values, w), size);
    return StreamLine::points(values, size);
}

} // namespace ovra
