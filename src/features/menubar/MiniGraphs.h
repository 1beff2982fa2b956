#pragma once
// The four tiny graphs of the tray glyphs as plain geometry: a sparkline and a bar histogram of
// recent fractions, a pie sector and a ring of one fraction. Painting and tests read the same
// data. Every input is clamped, so any number (NaN included) draws something sensible.
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace ovra {

struct MiniSparkline {
    static constexpr double width = 40, height = 15;
    static constexpr std::size_t keep = 30;
    static constexpr double areaOpacity = 0.22, lineWidth = 1.4;
    // The line's points in a frame of `size` (origin top left): the newest `keep` values, oldest
    // on the left edge; none for fewer than 2 values.
    static std::vector<QPointF> points(const std::vector<double>& values, QSizeF size);
    // Closed area from the bottom-left corner through the points to the bottom-right corner.
    static QPainterPath area(const std::vector<QPointF>& points, QSizeF size);
    static QPainterPath line(const std::vector<QPointF>& points);
    static void paint(QPainter& p, const QRectF& frame, const std::vector<double>& values, const QColor& fg);
};

struct HistogramBar {
    QRectF rect;
    double opacity = 1;
};

struct MiniHistogram {
    static constexpr double width = 38, height = 15, barWidth = 2, spacing = 1;
    static constexpr std::size_t keep = 13;
    // One bar per kept value, standing on the frame's bottom edge, the row centred.
    static std::vector<HistogramBar> bars(const std::vector<double>& values, const QRectF& frame);
    static void paint(QPainter& p, const QRectF& frame, const std::vector<double>& values, const QColor& fg);
};

struct PieSector {
    // From 12 o'clock clockwise over min(1, fraction) of the circle inscribed in `rect`, closed
    // at the centre. The lower bound is left to the caller.
    static QPainterPath path(double fraction, const QRectF& rect);
};

struct MiniPieGlyph {
    static constexpr double width = 14, height = 15, disc = 14;
    // The fraction drawn: clamped to 0.02...1, NaN giving the sliver.
    static double shown(double fraction);
    static QRectF discRect(const QRectF& frame);
    static void paint(QPainter& p, const QRectF& frame, double fraction, const QColor& fg);
};

struct MiniRingGlyph {
    static constexpr double width = 15, height = 15, ring = 13, lineWidth = 2, trackOpacity = 0.38;
    static double shown(double fraction);
    static QRectF ringRect(const QRectF& frame);
    // The progress arc as an open path from 12 o'clock clockwise.
    static QPainterPath arc(double fraction, const QRectF& ringRect);
    static void paint(QPainter& p, const QRectF& frame, double fraction, const QColor& fg);
};

} // namespace ovra
