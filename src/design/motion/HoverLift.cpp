/*
 * Ties a widget's hover progress to its shadow effect: the hover state calls apply() with h, which
 * shifts the drawing and adds a shadow layer in proportion.
 */
#include "design/motion/HoverLift.h"

#include "design/motion/OHoverState.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"

#include <QWidget>

namespace ovra {

HoverLift::HoverLift(QWidget* widget, double amount) : QObject(widget), amount_(oFinite(amount, 1e4)) {
    // An effect of another type fails the cast and is deleted by setGraphicsEffect below.
    effect_ = qobject_cast<OShadowEffect*>(widget->graphicsEffect());
    if (!effect_) {
        effect_ = new OShadowEffect(widget);
        widget->setGraphicsEffect(effect_);
    }
    hover_ = new OHoverState(widget, OAnimation::spring(0.3, 0.7), [this](double h) { apply(h); });
}

void HoverLift::apply(double h) {
    // y grows downwards, hence the minus: an amount of 4 at h = 0.5 gives an offset of -2.
    effect_->setTransform(effect_->scale(), QPointF(0, -amount_ * h));
    // Close to rest, or below zero, the layer is dropped altogether.
    if (h <= 0.0005)
        effect_->setExtraLayers({});
    else
        effect_->setExtraLayers({OShadowLayer{OPaint::withAlpha(Qt::black, 0.14 * h), 16 * h, {0, 10 * h}}});
}

HoverLift* hoverLift(QWidget* widget, double amount) { return new HoverLift(widget, amount); }

} // namespace ovra
