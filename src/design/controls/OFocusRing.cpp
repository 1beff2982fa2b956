#include "design/controls/OFocusRing.h"

#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace ovra {

void OFocusRing::paint(QPainter& p, const QWidget& widget, const QRectF& rect, double radius) {
    if (!widget.hasFocus()) return;
    const bool dark = OAppearance::isDark(&widget);
    const bool capsule = radius < 0;
    p.save();
    p.setOpacity(1);
    p.setRenderHint(QPainter::Antialiasing);
    OPaint::strokeInside(p, rect, capsule ? 0 : radius, OColor::brand().resolve(dark), ringWidth, capsule);
    const QRectF inner = rect.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    if (inner.width() > 2 * gapWidth && inner.height() > 2 * gapWidth)
        OPaint::strokeInside(p, inner, capsule ? 0 : std::max(0.0, radius - ringWidth), OColor::surface.resolve(dark), gapWidth,
                             capsule);
    p.restore();
}

} // namespace ovra
