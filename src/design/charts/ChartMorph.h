#pragma once
// How a history chart moves from one drawn series to the next: plain geometry, no widgets.
// Every point of the old drawing moves in a straight line to the point of the same index in
// the new one, linearly in time, so the line, the area under it and the newest-value marker
// (the last point) morph in place: a series that moved on by one value slides each point to
// its neighbour's height, one whose scale changed stretches. A series that grew brings its new
// points out of the old newest point; one that shrank gathers its extra points into the new
// newest point. Within a morph the x of the points keeps increasing, so the line stays a
// graph of a function (what the chart raster draws).
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <vector>

namespace ovra {

struct ChartMorph {
    static constexpr double duration = 0.95; // seconds
    // The shortest time between two frames of any history chart's morph (seconds): every chart
    // that morphs (a page's, a panel's) steps on this grid, 19 steps of a morph at most. Set once
    // at start, before a chart morphs, where the platform makes frames costly.
    static constexpr double defaultFrameInterval = 0.05;
    static double frameInterval();
    static void setFrameInterval(double seconds);

    // The share (0...1) of a morph begun at `start` that has passed at `now`; 1 when the
    // clock reads nothing sensible.
    static double progress(double start, double now);
    // The points `t` of the way from `from` to `to` (t clamped to 0...1, NaN counting as 1):
    // `from` itself at 0, `to` itself at 1. A coordinate that is not finite at one end takes
    // the other end's (0 when neither is). Either end empty: `to`.
    static QList<QPointF> between(const QList<QPointF>& from, const QList<QPointF>& to, double t);
    // How far the furthest point moved from drawing `a` to drawing `b`, along x or y, whichever
    // is more (the same units as the points): a frame whose points moved less than a fraction
    // of a pixel looks like the last one and need not be drawn. Infinite where the drawings
    // have different numbers of points or a point is no number in one of them only; 0 for two
    // empty drawings.
    static double moved(const QList<QPointF>& a, const QList<QPointF>& b);
    // When to paint the frames of a morph whose furthest point travels `travel` device pixels
    // in all: about every half a device pixel of its way (antialiased, steps that small look
    // continuous, so a slow morph takes few frames), at whole multiples of `tick` seconds from
    // its start (morphs begun together share their frames) and at most one a tick, the last at
    // its end. Returns the time (seconds into the morph) of the first frame after `elapsed`,
    // the duration where none is left before the end. A morph that travels nothing (or no
    // number) paints only its end; one that travels infinitely far, every tick.
    static double nextFrame(double elapsed, double travel, double tick);
    // The points a chart of `size` puts the series at (StreamLine::points), a series denser
    // than two values a pixel column thinned first to each column's lowest and highest value.
    static QList<QPointF> points(const std::vector<double>& values, const QSizeF& size);
};

} // namespace ovra
