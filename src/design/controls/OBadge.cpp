/*
 * Draws a short text centred on a tinted capsule and sizes itself to that text plus padding.
 */
#include "design/controls/OBadge.h"

#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OFont.h"

#include <QPainter>

#include <cmath>

namespace ovra {

OBadge::OBadge(QString text, ODynColor color, QWidget* parent) : QWidget(parent), text_(std::move(text)), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void OBadge::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    // The size policy is fixed, so a surrounding layout must read sizeHint again for the new text
    // to fit.
    updateGeometry();
    update();
}

QSize OBadge::sizeHint() const {
    const QFont f = OFont::captionEmphasis.font();
    // Rounded up so that a fractional text width is not cut: 41.3 + 16 gives 58.
    return {static_cast<int>(std::ceil(OText::width(text_, f) + 2 * paddingH)),
            static_cast<int>(OText::height(f) + 2 * paddingV)};
}

void OBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color_.resolve(OAppearance::isDark(this));
    // The tint scales the colour's own alpha, so a half-transparent colour gets 0.075.
    p.fillPath(OPaint::capsule(rect()), OPaint::withAlpha(c, c.alphaF() * 0.15));
    OText::line(p, QRectF(rect()).adjusted(paddingH, paddingV, -paddingH, -paddingV), text_, OFont::captionEmphasis.font(), c,
                Qt::AlignCenter);
}

} // namespace ovra
