#pragma once

#include <QColor>
#include <QConicalGradient>
#include <QList>
#include <QRectF>

class QPainter;

namespace ovra {

// Shared drawing of the circular gauges.
struct ORingPaint {
    // A conic gradient over colors that closes on its first colour: stops c0..c(n-1), c0 at k/n,
    // clockwise from 3 o'clock, then turned clockwise by rotationFraction.
    static QConicalGradient closing(const QRectF& square, const QList<QColor>& colors, double rotationFraction = 0);
    // The circle inscribed in rect (a square about its centre).
    static QRectF square(const QRectF& rect);
    static void track(QPainter& p, const QRectF& square, double lineWidth, const QColor& color);
};

} // namespace ovra
