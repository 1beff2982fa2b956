/*
 * Paints a card surface and two lines of text below an icon tile, which is a child widget that
 * draws itself. The constructor places the tile once at the top left margin, and the shadow and
 * hover lift are attached to the card as a whole. Height is fixed by the size hint while width
 * follows the layout, so sizeHint and paintEvent must add up the same parts.
 */
#include "design/controls/OStatCard.h"

#include "design/controls/OCard.h"
#include "design/controls/OIconTile.h"
#include "design/motion/HoverLift.h"
#include "design/paint/OShadowEffect.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"

#include <QPainter>

namespace ovra {

namespace {
constexpr double kTile = 36;
}

OStatCard::OStatCard(std::string icon, ODynColors iconColors, QString value, QString label, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), label_(std::move(label)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile_ = new OIconTile(std::move(icon), iconColors, {.size = kTile, .flat = false}, this);
    tile_->move(static_cast<int>(OSpacing::l), static_cast<int>(OSpacing::l));
    auto* fx = new OShadowEffect(this);
    fx->setShadow(oElevation(OElevation::raised));
    // The widget takes ownership of the effect and holds one at a time; setting another would
    // delete this one.
    setGraphicsEffect(fx);
    lift_ = hoverLift(this, 2);
}

QSize OStatCard::sizeHint() const {
    // Rounded up so that the caption's last fraction of a pixel isn't cut off.
    const double h =
        OSpacing::l * 2 + kTile + OSpacing::m + OText::height(OFont::monoLarge.font()) + 3 + OText::height(OFont::caption.font());
    return {180, static_cast<int>(std::ceil(h))};
}

void OStatCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    OCard::paintSurface(p, rect(), dark);
    const QFont valueFont = OFont::monoLarge.font(), labelFont = OFont::caption.font();
    const double x = OSpacing::l, w = width() - 2 * OSpacing::l;
    // The texts start below the tile and its gap. A changed offset here, or the 3 between the
    // lines, needs the same change in sizeHint.
    const double y = OSpacing::l + kTile + OSpacing::m;
    const double vh = OText::height(valueFont);
    OText::line(p, QRectF(x, y, w, vh), value_, valueFont, OColor::textPrimary.resolve(dark));
    OText::line(p, QRectF(x, y + vh + 3, w, OText::height(labelFont)), label_, labelFont, OColor::textSecondary.resolve(dark));
}

} // namespace ovra
