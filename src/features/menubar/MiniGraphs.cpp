/*
 * Turns a list of recent fractions, or a single one, into small tray graphs and paints them in one
 * foreground colour. The geometry comes from static functions that need no painter, and each paint
 * function draws what they return. The sparkline and the histogram first cut their input with
 * newest(), while the pie and the ring share one clamp that keeps a sliver visible. Nothing is
 * stored between calls, and each paint function wraps its painter changes in save() and restore().
 */
#include "features/menubar/MiniGraphs.h"

#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

// Keeps the order and returns a shorter list whole. The size is tested first because stepping back
// `keep` places from the end of a shorter vector would leave its range.
std::vector<double> newest(const std::vector<double>& values, std::size_t keep) {
    const auto first = values.size() > keep ? values.end() - static_cast<std::ptrdiff_t>(keep) : values.begin();
    return {first, values.end()};
}

// A see-through colour: its antialiased fills and strokes go through OPaint's inline forms, as
// Qt blends any translucent brush of many spans on its painting threads, which would wake them
// for every item of the tray at every tick.
QColor faded(QColor c, double opacity) {
    // Scales the alpha the colour already has, so a foreground at 0.5 faded by 0.22 ends at 0.11.
    c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

} // namespace

std::vector<QPointF> MiniSparkline::points(const std::vector<double>& values, QSizeF size) {
    const auto kept = newest(values, keep);
    std::vector<QPointF> out;
    if (kept.size() < 2) return out;
    // With two values or more the divisor is at least 1. A short list still spans the whole width:
    // three values in a 40 wide frame land at x 0, 20 and 40.
    const double step = size.width() / static_cast<double>(kept.size() - 1);
    out.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const double c = oUnit(kept[i]);
        // The line uses nine tenths of the height, raised by 0.5: in a 15 high frame 0 lies at y
        // 14.5 and 1 at y 1.
        out.emplace_back(static_cast<double>(i) * step, (1 - 0.9 * c) * size.height() - 0.5);
    }
    return out;
}

QPainterPath MiniSparkline::area(const std::vector<QPointF>& points, QSizeF size) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(0, size.height());
    for (const auto& pt : points) path.lineTo(pt);
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

QPainterPath MiniSparkline::line(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

void MiniSparkline::paint(QPainter& p, const QRectF& frame, const std::vector<double>& values, const QColor& fg) {
    const auto pts = points(values, frame.size());
    if (pts.empty()) return;
    p.save();
    p.translate(frame.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    OPaint::fillPathInline(p, area(pts, frame.size()), faded(fg, areaOpacity));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fg, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line(pts));
    p.restore();
}

std::vector<HistogramBar> MiniHistogram::bars(const std::vector<double>& values, const QRectF& frame) {
    const auto kept = newest(values, keep);
    std::vector<HistogramBar> out;
    if (kept.empty()) return out;
    const double n = static_cast<double>(kept.size());
    // Thirteen bars take 13 * 2 + 12 * 1 = 38, the glyph's full width; five take 14 and start 12
    // in from the left.
    const double rowWidth = n * barWidth + (n - 1) * spacing;
    double x = frame.left() + (frame.width() - rowWidth) / 2;
    for (double v : kept) {
        const double c = oUnit(v);
        // A zero still gets a stub 2 high at opacity 0.4; 0.5 in a 15 high frame gives a height of
        // 7.5 at opacity 0.7.
        const double h = std::max(2.0, frame.height() * c);
        out.push_back({QRectF(x, frame.bottom() - h, barWidth, h), 0.4 + 0.6 * c});
        x += barWidth + spacing;
    }
    return out;
}

void MiniHistogram::paint(QPainter& p, const QRectF& frame, const std::vector<double>& values, const QColor& fg) {
    p.save();
    p.setPen(Qt::NoPen);
    for (const auto& bar : bars(values, frame)) p.fillRect(bar.rect, faded(fg, bar.opacity));
    p.restore();
}

QPainterPath PieSector::path(double fraction, const QRectF& rect) {
    const QPointF centre = rect.center();
    const double r = std::min(rect.width(), rect.height()) / 2;
    // A negative fraction would sweep the other way, so MiniPieGlyph passes its own through
    // shown() first.
    const double f = std::min(1.0, oFinite(fraction));
    QPainterPath path;
    path.moveTo(centre);
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Qt measures angles counter-clockwise from three o'clock: 12 o'clock is 90, clockwise is negative.
    path.arcTo(circle, 90, -f * 360);
    path.closeSubpath();
    return path;
}

// NaN is replaced before the clamp, which would hand it back because every comparison with it is
// false. The lower end, 0.02, is a wedge of 7.2 degrees.
double MiniPieGlyph::shown(double fraction) { return std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.02, 1.0); }

QRectF MiniPieGlyph::discRect(const QRectF& frame) {
    return {frame.center().x() - disc / 2, frame.center().y() - disc / 2, disc, disc};
}

void MiniPieGlyph::paint(QPainter& p, const QRectF& frame, double fraction, const QColor& fg) {
    const QRectF d = discRect(frame);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Translucent shapes through a layer: drawn directly, Qt spreads them over its threads.
    QPainterPath disc;
    disc.addEllipse(d);
    OPaint::fillPathInline(p, disc, faded(fg, 0.22));
    OPaint::fillPathInline(p, PieSector::path(shown(fraction), d), fg);
    OPaint::strokePathInline(p, disc, QPen(faded(fg, 0.5), 1));
    p.restore();
}

double MiniRingGlyph::shown(double fraction) { return MiniPieGlyph::shown(fraction); }

QRectF MiniRingGlyph::ringRect(const QRectF& frame) {
    return {frame.center().x() - ring / 2, frame.center().y() - ring / 2, ring, ring};
}

QPainterPath MiniRingGlyph::arc(double fraction, const QRectF& rect) {
    QPainterPath path;
    // Without this move arcTo would first draw a straight line from the origin to the start of the
    // arc.
    path.arcMoveTo(rect, 90);
    path.arcTo(rect, 90, -shown(fraction) * 360);
    return path;
}

void MiniRingGlyph::paint(QPainter& p, const QRectF& frame, double fraction, const QColor& fg) {
    const QRectF r = ringRect(frame);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    QPainterPath track;
    track.addEllipse(r);
    OPaint::strokePathInline(p, track, QPen(faded(fg, trackOpacity), lineWidth));
    p.setPen(QPen(fg, lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc(fraction, r));
    p.restore();
}

} // namespace ovra
