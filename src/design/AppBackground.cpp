/*
 * Fills the rectangle with a gradient, then lays two radial glows over it. The static paint works
 * on whatever painter it is given; paintEvent calls it with the widget's own rectangle and dark
 * setting.
 */
#include "design/AppBackground.h"

#include "design/AppAppearance.h"
#include "design/OColor.h"
#include "design/OPaint.h"

#include <QPainter>

namespace ovra {

AppBackground::AppBackground(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before painting, so paint must cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void AppBackground::paint(QPainter& p, const QRectF& rect, bool dark) {
    p.save();
    p.fillRect(rect, OPaint::linearTopToBottom(rect, {OColor::canvasTop.resolve(dark), OColor::canvasBottom.resolve(dark)}));
    auto glow = [&](double ux, double uy, int ringIndex, double opacity, double radius) {
        const QColor c = OColor::ring(ringIndex).resolve(dark);
        QRadialGradient g(OPaint::unit(rect, ux, uy), radius);
        g.setColorAt(0, OPaint::withAlpha(c, opacity));
        // Past the radius the last stop carries on, so alpha 0 leaves the rest unchanged.
        g.setColorAt(1, OPaint::withAlpha(c, 0));
        p.fillRect(rect, g);
    };
    glow(0.9, 0.02, 2, 0.07, upperGlowRadius);
    glow(0.04, 0.98, 0, 0.06, lowerGlowRadius);
    p.restore();
}

void AppBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), OAppearance::isDark(this));
}

} // namespace ovra
