#pragma once

#include "design/symbols/BrandShapes.h"

#include <QColor>
#include <QLinearGradient>

#include <functional>

class QPainter;

namespace ovra {

// The fixed brand palette: the same in light and dark and under every theme.
struct OBrand {
    static QColor c1() { return QColor(84, 120, 240); }
    static QColor c2() { return QColor(139, 111, 230); }
    static QColor c3() { return QColor(203, 111, 201); }
    static QLinearGradient tileGradient(const QRectF& rect);
    static QLinearGradient sparkFill(const QRectF& rect);
};

// Dresses a shape as a faceted, lit spark in a size x size square.
struct FacetedSpark {
    std::function<QPainterPath(const QRectF&)> shape;
    double size = 0;
    bool facets = false;

    static FacetedSpark of(const CrossMarkShape& s, double size, bool facets);
    static FacetedSpark of(const SparkleShape& s, double size, bool facets);

    static double rimWidth(double size);
    QRectF square(const QPointF& centre) const;
    QPainterPath outline(const QPointF& centre) const { return shape(square(centre)); }
    void paint(QPainter& p, const QPointF& centre) const;
};

} // namespace ovra
