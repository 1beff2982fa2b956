/*
 * Draws a symbol on a rounded tile, either as a widget or through the static paint() for code that
 * has its own painter. Both take the same route, so the proportions match. The widget adds the
 * things a bare painter has no place for: colours resolved for the current appearance and, unless
 * flat, a shadow effect tinted to match.
 */
#include "design/controls/OIconTile.h"

#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <cmath>

namespace ovra {

OIconTile::OIconTile(std::string systemImage, ODynColors colors, Options options, QWidget* parent)
    : QWidget(parent),
      systemImage_(std::move(systemImage)),
      colors_(OColor::orGradient(colors)),
      size_(std::clamp(oFinite(options.size), 0.0, 4096.0)),
      flat_(options.flat) {
    // A fractional size is rounded up, and painting then fills the whole widget: 36.5 gives a tile
    // of 37.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!flat_) {
        effect_ = new OShadowEffect(this);
        setGraphicsEffect(effect_);
    }
}

QSize OIconTile::sizeHint() const { return size(); }

void OIconTile::paint(QPainter& p, const QRectF& rect, const std::string& symbol, const QList<QColor>& colors, bool flat) {
    if (colors.isEmpty()) return;
    const double size = std::min(rect.width(), rect.height());
    // The tile is the largest centred square: in a 40 x 24 rectangle it is 24 wide and starts 8
    // from the left. A size of 36 has a corner radius of 10.8 and a symbol of 18.
    const QRectF tile(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    const QPainterPath shape = OPaint::continuousRect(tile, cornerRadius(size));
    const double glyph = symbolSize(size);
    const QRectF symbolRect(tile.center().x() - glyph / 2, tile.center().y() - glyph / 2, glyph, glyph);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (flat) {
        const QColor tint = colors.front();
        p.fillPath(shape, OPaint::withAlpha(tint, tint.alphaF() * 0.14));
        OSymbol::draw(p, symbolRect, symbol, tint);
    } else {
        p.fillPath(shape, OPaint::linearTopLeadingToBottomTrailing(tile, colors));
        OSymbol::draw(p, symbolRect, symbol, Qt::white);
    }
    p.restore();
}

void OIconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    const QList<QColor> colors = oResolve(colors_, dark);
    // The shadow is set on each paint so that it follows the appearance. effect_ is null for a
    // flat tile, and front() needs a colour, which the constructor's orGradient provides for an
    // empty list.
    if (effect_) effect_->setLayers({OShadowLayer{OPaint::withAlpha(colors.front(), 0.35), 6, {0, 3}}});
    paint(p, rect(), systemImage_, colors, flat_);
}

} // namespace ovra
