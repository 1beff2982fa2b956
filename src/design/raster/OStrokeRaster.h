#pragma once
// A wide line along a polyline, round at its ends and joins, rasterised straight from the
// distance of each pixel's centre to the nearest segment. Qt fills such a line as its outline:
// for a smooth curve thousands of short edges, several times the cost, and a translucent or
// gradient fill of it is shared out to Qt's painting threads. The live charts draw their lines
// here, at every new value.
#include <QImage>
#include <QPolygonF>
#include <QRect>

#include <vector>

class QPainter;
class QPen;
class QPainterPath;

namespace ovra {

struct OStrokeRaster {
    // Adds the coverage of `line` (pixel coordinates of `mask`), `width` pixels wide, to `mask`
    // (Format_Alpha8): each pixel keeps the larger of its coverage and the line's.
    static void stroke(QImage& mask, const QPolygonF& line, double width);
    // The premultiplied colours of `columns` (one for each pixel column of the mask; the last
    // repeats beyond) through the coverage of `mask`, as a premultiplied image of its size.
    static QImage colour(const QImage& mask, const std::vector<QRgb>& columns);
    // Strokes `path` with `pen` through p as the above: for a round-capped, round-joined pen
    // whose brush is a solid colour or a linear gradient running left to right, under a painter
    // that neither rotates nor shears. Returns false, drawing nothing, for any other.
    static bool strokePath(QPainter& p, const QPainterPath& path, const QPen& pen);
};

} // namespace ovra
