/*
 * Paints a supplied drawing underneath the widget's own rendering, within bounds widened by the
 * margin so it can spill past the edges.
 */
#include "design/paint/OOverflowEffect.h"

#include <QPainter>
#include <QWidget>

namespace ovra {

OOverflowEffect::OOverflowEffect(QWidget* widget, double margin, std::function<void(QPainter&)> paint)
    : QGraphicsEffect(widget), margin_(margin), paint_(std::move(paint)) {}

void OOverflowEffect::setMargin(double margin) {
    margin_ = margin;
    // Tells Qt the bounds changed; otherwise it could go on using the old margin's rectangle.
    updateBoundingRect();
}

QRectF OOverflowEffect::boundingRectFor(const QRectF& rect) const { return rect.adjusted(-margin_, -margin_, margin_, margin_); }

void OOverflowEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap children = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    // The source's logical rectangle starts at the widget's origin.
    painter->translate(sourceBoundingRect(Qt::LogicalCoordinates).topLeft());
    // Calling an empty std::function would throw, so without one only the source is drawn.
    if (paint_) paint_(*painter);
    painter->restore();
    if (!children.isNull()) painter->drawPixmap(offset, children);
}

} // namespace ovra
