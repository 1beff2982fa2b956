#pragma once

#include <QGraphicsEffect>

#include <functional>

namespace ovra {

// Lets a widget draw past its rectangle by `margin` (strokes centred on a frame's edge, glows)
// without taking layout space: the drawing runs in the widget's coordinates, then its children
// are drawn on top.
class OOverflowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    OOverflowEffect(QWidget* widget, double margin, std::function<void(QPainter&)> paint);

    void setMargin(double margin);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double margin_;
    std::function<void(QPainter&)> paint_;
};

} // namespace ovra
