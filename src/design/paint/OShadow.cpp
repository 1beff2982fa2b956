/*
 * Turns shadow settings, elevation levels and glow colours into values ready to paint.
 */
#include "design/paint/OShadow.h"

#include <algorithm>

namespace ovra {

namespace {

QColor black(double opacity) {
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

} // namespace

// For card(), the contact layer gets radius 5.04, offset 2.4 and opacity 0.055; its offset is at
// least 1.
QList<OShadowLayer> OShadow::layers() const {
    return {
        {black(opacity), radius, {0, y}},
        {black(opacity * 0.55), radius * 0.28, {0, std::max(y * 0.3, 1.0)}},
    };
}

OShadow oElevation(OElevation level) {
    switch (level) {
    case OElevation::resting: return {10, 3, 0.06};
    case OElevation::raised: return {20, 10, 0.12};
    case OElevation::overlay: return {36, 18, 0.20};
    case OElevation::flush: break;
    }
    // Zero opacity makes both layers fully transparent.
    return {0, 0, 0};
}

OShadowLayer oGlow(const QColor& color, double radius, double opacity) {
    QColor c = color;
    // Scales the colour's own alpha: 0.5 at opacity 0.5 gives 0.25.
    c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return {c, radius, {0, 0}};
}

} // namespace ovra
