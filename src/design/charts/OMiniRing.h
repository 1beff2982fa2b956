#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QPointer>
#include <QWidget>

namespace ovra {

class OTicker;

// The small ring: a track and a gradient arc from 12 o'clock around an optional centre widget.
// Hidden from assistive technology. GUI thread only.
class OMiniRing : public QWidget {
    Q_OBJECT
public:
    // An empty colour list takes the current theme's gradient.
    struct Options {
        double size = 46; // outer diameter
        double lineWidth = 5.5;
    };

    OMiniRing(double fraction, ODynColors colors, Options options, QWidget* center = nullptr, QWidget* parent = nullptr);

    void setFraction(double fraction); // eases over 0.5 s, whatever the reduce-motion setting
    double fraction() const { return fraction_; }
    const ODynColors& colors() const { return colors_; }
    void setColors(ODynColors colors);
    QWidget* center() const { return center_; }

    // The arc's end: the fraction clamped to 0.02...1, NaN giving 0.02.
    static double arcEnd(double fraction);
    static void paint(QPainter& p, const QRectF& rect, double fraction, const QList<QColor>& colors, double lineWidth,
                      const QColor& track);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double fraction_;
    ODynColors colors_;
    double size_;
    double lineWidth_;
    QPointer<QWidget> center_;
    OAnimatedValue shown_;
    OTicker* ticker_;
};

} // namespace ovra
