/*
 * Draws the brand tile at a size fixed on construction. The static paint can also serve any other
 * painter and rectangle: it derives the corner, rim and spark from the tile's side, and the widget
 * merely hands it its own square.
 */
#include "design/symbols/OBrandMark.h"

#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/symbols/OBrand.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovra {

OBrandMark::OBrandMark(double size, QWidget* parent) : QWidget(parent), size_(std::clamp(oFinite(size), 0.0, 4096.0)) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize OBrandMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

double OBrandMark::rimWidth(double size) { return std::max(size * 0.03, 0.5); }

void OBrandMark::paint(QPainter& p, const QRectF& square) {
    // The tile is the largest centred square: in a rectangle of 200 x 100 it is 100 wide and
    // starts 50 from the left.
    const double size = std::min(square.width(), square.height());
    const QRectF tile(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    const QPainterPath T = OPaint::continuousRect(tile, cornerRadius(size));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(T, OBrand::tileGradient(tile));
    QRadialGradient sheen(OPaint::unit(tile, 0.28, 0.2), size * 0.7);
    sheen.setColorAt(0, OPaint::withAlpha(Qt::white, 0.28));
    sheen.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
    p.fillPath(T, sheen);
    OPaint::strokeInside(p, tile, cornerRadius(size), OPaint::withAlpha(Qt::white, 0.16), rimWidth(size));

    const FacetedSpark spark = FacetedSpark::of(CrossMarkShape{0.15}, sparkSize(size), facets(size));
    // The shadow goes down before the spark, which then covers the part beneath it.
    OPaint::drawShadow(p, spark.outline(tile.center()),
                       OShadowLayer{OPaint::withAlpha(OBrand::c2(), 0.35), size * 0.04, {0, size * 0.02}});
    spark.paint(p, tile.center());
    p.restore();
}

void OBrandMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_));
}

} // namespace ovra
