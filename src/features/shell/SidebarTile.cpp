/*
 * Paints a row whose selected look is blended in, not switched on. setSelected gives one animated
 * value a new target and kicks the ticker, and paintEvent reads that value to mix the resting
 * layers with the selected ones. The checked state, font weight and text colour follow the
 * selection flag at once.
 */
#include "features/shell/SidebarTile.h"

#include "design/controls/OFocusRing.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovra {

// The highlight starts at its end value, so a row built selected shows no fade. The argument is
// moved into meta_, so the body must read the member.
SidebarTile::SidebarTile(ModuleMetadata meta, bool selected, QWidget* parent)
    : OHoverable(parent), meta_(std::move(meta)), selected_(selected), highlight_(selected ? 1 : 0) {
    ticker_ = new OTicker(this, highlight_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setText(QString::fromStdString(oLoc(meta_.title)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateAccessibility();
}

// An unchanged state returns early, leaving a running fade alone. The flag is set before
// updateAccessibility, which reads it.
void SidebarTile::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateAccessibility();
    OTransaction::moveTo(highlight_, selected ? 1 : 0);
    ticker_->kick();
}

double SidebarTile::highlight() const { return highlight_.value(OFrameClock::now()); }

// The order matters: QAbstractButton ignores setChecked until the button is checkable.
void SidebarTile::updateAccessibility() {
    setAccessibleName(text());
    setAccessibleDescription(QString::fromStdString(oLoc(meta_.subtitle)));
    setCheckable(true);
    setChecked(selected_);
}

QSize SidebarTile::sizeHint() const { return {200, 8 + 20 + 8}; }

void SidebarTile::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // The highlight fades between the resting look and the selected one.
    const double h = std::clamp(highlight(), 0.0, 1.0);
    QPainterPath back = OPaint::continuousRect(r, 12);
    // Hover gives way to the selection tint: at h = 0.25 it is drawn at 0.75 and the tint at 0.25.
    if (hovered() && h < 1) {
        p.setOpacity(1 - h);
        p.fillPath(back, OColor::surfaceHover.resolve(dark));
    }
    if (h > 0) {
        p.setOpacity(h);
        p.fillPath(back, OColor::brand().opacity(0.13).resolve(dark));
        const QRectF bar(3, r.center().y() - 8, 3, 16);
        p.fillPath(OPaint::capsule(bar), OColor::brandGradient(bar, dark));
    }
    p.setOpacity(1);

    const QRectF icon(10, r.center().y() - 10, 20, 20);
    const QRectF glyph = icon.adjusted(3, 3, -3, -3);
    if (h < 1) {
        p.setOpacity(1 - h);
        OSymbol::draw(p, glyph, meta_.systemImage, OColor::textSecondary.resolve(dark));
    }
    if (h > 0) {
        // The selected symbol is filled with the theme's gradient: drawn as a mask, then coloured.
        const double scale = std::max(1.0, devicePixelRatioF()) * 2;
        // Drawn larger than shown and scaled down: the 14-unit glyph at pixel ratio 2 gets a 56 by
        // 56 mask.
        QImage mask((glyph.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter mp(&mask);
            OSymbol::draw(mp, QRectF(mask.rect()), meta_.systemImage, Qt::black);
            // SourceIn keeps the symbol's alpha and replaces its colour, so the black never shows.
            mp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            mp.fillRect(mask.rect(), OColor::brandGradient(QRectF(mask.rect()), dark));
        }
        p.setOpacity(h);
        p.drawImage(glyph, mask);
    }
    p.setOpacity(1);

    QFont font = OFontToken{13.5, selected_ ? QFont::DemiBold : QFont::Medium}.font();
    const QColor textColor = selected_ ? OColor::textPrimary.resolve(dark) : OColor::textSecondary.resolve(dark);
    // The title starts at x = 40 and stops 10 short of the right edge.
    OText::line(p, QRectF(icon.right() + 10, 0, r.width() - icon.right() - 20, r.height()), text(), font, textColor);

    OFocusRing::paint(p, *this, r, 12);
}

} // namespace ovra
