/*
 * Paints a rounded rectangle whose colours are resolved for light or dark at each repaint, so no
 * resolved colour is stored.
 */
#include "design/controls/OSurface.h"

#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"

#include <QPainter>

#include <algorithm>

namespace ovra {

OSurface::OSurface(Style style, QWidget* parent) : QWidget(parent), style_(style) {}

void OSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const double in = style_.inset;
    const QRectF r = QRectF(rect()).adjusted(in, in, -in, -in);
    // Caps the radius at a capsule: a widget 20 high with inset 0.5 leaves 19, so at most 9.5.
    const double radius = std::min(style_.radius, r.height() / 2);
    p.setBrush(style_.fill.resolve(dark));
    if (style_.stroke)
        p.setPen(QPen(style_.stroke->resolve(dark), 1));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
}

// Opens its own painter, so call it from a paint event once the painter of OSurface::paintEvent
// has ended.
void OSurface::drawSymbol(const QRectF& rect, std::string_view name, ODynColor tint) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    OSymbol::draw(p, rect, name, tint.resolve(OAppearance::isDark(this)));
}

} // namespace ovra
