/*
 * Paints a navigation row by hand from two flags: selection, which the owner sets through
 * setSelected(), and hover, which follows the enter and leave events. Changing either one only
 * requests a repaint, and paintEvent() derives background, bar, icon and text from them. Selection
 * wins over hover. The title is looked up once, at construction.
 */
#include "features/SidebarTile.h"

#include "design/AppAppearance.h"
#include "design/OColor.h"
#include "design/OFont.h"
#include "design/OSymbol.h"
#include "design/OText.h"
#include "design/core/Localization.h"

#include <QPainter>
#include <QPainterPath>

namespace ovra {

SidebarTile::SidebarTile(ModuleMetadata meta, bool selected, QWidget* parent)
    : QAbstractButton(parent), meta_(std::move(meta)), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
    // Only Tab gives focus, so a mouse click does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setText(QString::fromStdString(oLoc(meta_.title)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateAccessibility();
}

void SidebarTile::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateAccessibility();
    update();
}

void SidebarTile::updateAccessibility() {
    setAccessibleName(text());
    setAccessibleDescription(QString::fromStdString(oLoc(meta_.subtitle)));
    // Qt ignores setChecked() on a button that is not checkable, so this has to come first. The
    // checked state exposes the selection to assistive tools; painting reads selected_.
    setCheckable(true);
    setChecked(selected_);
}

QSize SidebarTile::sizeHint() const { return {200, 8 + 20 + 8}; }

void SidebarTile::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarTile::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarTile::paintEvent(QPaintEvent*) {
    const bool dark = OAppearance::isDark(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath back;
    back.addRoundedRect(r, 12, 12);
    if (selected_)
        p.fillPath(back, OColor::brand().opacity(0.13).resolve(dark));
    else if (hover_)
        p.fillPath(back, OColor::surfaceHover.resolve(dark));

    if (selected_) {
        // The bar is 16 high and centred: in a tile 36 high it runs from y = 10 to 26, at x = 3 to
        // 6.
        const QRectF bar(3, r.center().y() - 8, 3, 16);
        QPainterPath capsule;
        capsule.addRoundedRect(bar, 1.5, 1.5);
        p.fillPath(capsule, OColor::brandGradient(bar, dark));
    }

    // A 20-pixel box whose inset of 3 per side leaves 14 pixels for the symbol.
    const QRectF icon(10, r.center().y() - 10, 20, 20);
    const QColor iconColor = selected_ ? OColor::brand().resolve(dark) : OColor::textSecondary.resolve(dark);
    OSymbol::draw(p, icon.adjusted(3, 3, -3, -3), meta_.systemImage, iconColor);

    QFont font = OFontToken{13.5, selected_ ? QFont::DemiBold : QFont::Medium}.font();
    const QColor textColor = selected_ ? OColor::textPrimary.resolve(dark) : OColor::textSecondary.resolve(dark);
    // The icon box ends at x = 30, so the text starts at 40. In a tile 200 wide it gets 200 - 30 -
    // 20 = 150 and ends 10 before the right edge.
    OText::line(p, QRectF(icon.right() + 10, 0, r.width() - icon.right() - 20, r.height()), text(), font, textColor);

    if (hasFocus()) {
        // A 2-pixel pen on a path inset by 1 stays inside the tile, and radius 11 keeps it
        // parallel to the background's 12.
        p.setPen(QPen(OColor::brand().resolve(dark), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 11, 11);
    }
}

} // namespace ovra
