/*
 * Carries out a symbol's strokes, fills and cuts on the painter it was given; stroke and fill
 * leave their pen and brush set on it.
 */
#include "design/symbols/OSymbolPen.h"

#include <QPainter>
#include <QPainterPath>

namespace ovra {

void OSymbolPen::stroke(const QPainterPath& path, double w) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void OSymbolPen::fill(const QPainterPath& path) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// Clear mode erases by coverage, whatever the colour, and must not outlast this call, hence the
// save and restore. A width of 0 erases the path's inside, a larger one only a line along it.
void OSymbolPen::cut(const QPainterPath& path, double w) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    if (w > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
    }
    p.drawPath(path);
    p.restore();
}

} // namespace ovra
