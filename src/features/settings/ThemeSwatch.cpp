/*
 * Paints one selectable theme tile whose size and opacity follow two animated amounts, selection
 * and hover. Pointer events and setSelected retarget those amounts and kick the ticker; paintEvent
 * samples both at the frame time and turns them into a Look. The swatches share one record of the
 * last pick, so notePick has to run before new swatches are constructed if they are to join the
 * spring already under way.
 */
#include "features/settings/ThemeSwatch.h"

#include "design/controls/OFocusRing.h"
#include "design/locale/Localization.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OTransaction.h"
#include "design/paint/OPaint.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QConicalGradient>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovra {

namespace {

constexpr double kTileWidth = 108, kTileHeight = 96, kTileTop = 12;

struct Pick {
    std::string from, to;
    double at = -1e9;
};

Pick& lastPick() {
    static Pick pick; // GUI thread only
    return pick;
}

} // namespace

ThemeSwatch::Look ThemeSwatch::look(double selection, double hover) {
    const double h = std::clamp(hover, 0.0, 1.0);
    // The selection spring may overshoot: the scale follows it, the opacity stays within 0.8 ... 1.
    return {(0.95 + 0.11 * selection) * (1 + 0.04 * hover), 0.8 + 0.2 * std::clamp(selection, 0.0, 1.0), 0.3 * h};
}

void ThemeSwatch::notePick(const std::string& from, const std::string& to) { lastPick() = {from, to, OFrameClock::now()}; }

ThemeSwatch::ThemeSwatch(OTheme theme, bool selected, QWidget* parent)
    : QAbstractButton(parent), theme_(std::move(theme)), selected_(selected), selection_(selected ? 1 : 0, selectSpring) {
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches it with Tab; a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(cell);
    setObjectName(QStringLiteral("themeSwatch-") + QString::fromStdString(theme_.id));
    setAccessibleName(QString::fromStdString(oLoc(theme_.name)));
    // Built right after a pick: carry on with the spring the pick started.
    const Pick& pick = lastPick();
    const double now = OFrameClock::now();
    // Only the two swatches the pick concerns join in, and only until its spring has settled;
    // picking the current theme again animates nothing.
    if (!OMotion::reduceMotion() && now - pick.at < selectSpring.settleTime() && pick.from != pick.to) {
        if (selected && theme_.id == pick.to) {
            // The value was built at its end state, so it first goes back to the start. Passing
            // the pick's time instead of now lets a swatch built 0.1 s after the pick enter the
            // spring 0.1 s in.
            selection_.jump(0);
            selection_.setTarget(1, pick.at);
        } else if (!selected && theme_.id == pick.from) {
            selection_.jump(1);
            selection_.setTarget(0, pick.at);
        }
    }
    ticker_ = new OTicker(this, [this] {
        const double t = OFrameClock::now();
        return selection_.animating(t) || hover_.animating(t);
    });
}

void ThemeSwatch::setHovered(bool on) {
    if (hovered_ == on) return;
    hovered_ = on;
    hover_.animateTo(on ? 1.0 : 0.0, OFrameClock::now());
    ticker_->kick();
}

void ThemeSwatch::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ThemeSwatch::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void ThemeSwatch::setSelected(bool selected) {
    if (selected_ == selected) return;
    // The flag flips at once, so outline, check mark and label change immediately, whatever the
    // animated amount does.
    selected_ = selected;
    OTransaction::moveTo(selection_, selected ? 1.0 : 0.0);
    ticker_->kick();
}

double ThemeSwatch::selectionAmount() const { return selection_.value(OFrameClock::now()); }

double ThemeSwatch::hoverAmount() const { return hover_.value(OFrameClock::now()); }

void ThemeSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const Look l = look(selectionAmount(), hoverAmount());
    p.setOpacity(l.opacity);
    const QRectF base((width() - kTileWidth) / 2.0, kTileTop, kTileWidth, kTileHeight);
    const QColor accent = theme_.accent.resolve(dark);
    if (l.shadowOpacity > 0) {
        // One blur of the tile's shape at its hovered size, faded in with the hover.
        const double full = look(selected_ ? 1 : 0, 1).scale;
        const QRectF shape(base.center().x() - kTileWidth * full / 2, base.center().y() - kTileHeight * full / 2,
                           kTileWidth * full, kTileHeight * full);
        p.save();
        // The shadow colour already carries 0.3, so the division leaves the plain hover amount:
        // 0.15 / 0.3 = 0.5.
        p.setOpacity(l.opacity * l.shadowOpacity / 0.3);
        OPaint::drawShadow(p, OPaint::continuousRect(shape, 12), OShadowLayer{OPaint::withAlpha(accent, 0.3), 12, {0, 4}});
        p.restore();
    }
    // The tile with its outline and check mark, scaled about its centre.
    p.save();
    p.translate(base.center());
    p.scale(l.scale, l.scale);
    p.translate(-base.center());
    const auto tileShape = OPaint::continuousRect(base, 12);
    p.fillPath(tileShape, OColor::surfaceAlt.resolve(dark));
    // Ring 46, gap 8 and bar 8 make 62, centred as one block: around y 60 the ring starts at 29
    // and the bar ends at 91.
    const QRectF ring(base.center().x() - 23, base.center().y() - (46 + 8 + 8) / 2.0, 46, 46);
    const QRectF arc = ring.adjusted(3, 3, -3, -3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(OColor::surface.resolve(dark), 6));
    p.drawEllipse(arc);
    const auto ringColors = oResolve(theme_.ring, dark);
    if (!ringColors.isEmpty()) {
        QConicalGradient g(arc.center(), 90);
        // Conical gradients run counterclockwise, so the positions count down to lay the colours
        // clockwise from the top: three colours sit at 1, 0.67 and 0.33. The first is repeated at
        // 0 to close the circle without a seam.
        for (int i = 0; i < ringColors.size(); ++i) g.setColorAt(1.0 - static_cast<double>(i) / ringColors.size(), ringColors[i]);
        g.setColorAt(0, ringColors.front());
        p.setPen(QPen(QBrush(g), 6, Qt::SolidLine, Qt::RoundCap));
        // Qt takes sixteenths of a degree, negative for clockwise: the arc covers 68% of the
        // circle, about 245 degrees from the top.
        p.drawArc(arc, 90 * 16, static_cast<int>(-0.68 * 360 * 16));
    }
    const QRectF bar(base.center().x() - 32, ring.bottom() + 8, 64, 8);
    const auto grad = oResolve(theme_.gradient, dark);
    QLinearGradient lg(bar.topLeft(), bar.topRight());
    for (int i = 0; i < grad.size(); ++i)
        lg.setColorAt(grad.size() > 1 ? static_cast<double>(i) / (grad.size() - 1) : 0, grad[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(lg);
    p.drawPath(OPaint::capsule(bar));
    if (selected_)
        OPaint::strokeInside(p, base, 12, accent, 2.5);
    else
        OPaint::strokeInside(p, base, 12, OColor::border.resolve(dark), 1);
    if (selected_) {
        const QRectF check(base.right() - 6 - 16, base.top() + 6, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(OColor::surface.resolve(dark));
        p.drawEllipse(check.adjusted(1, 1, -1, -1));
        OSymbol::draw(p, check, "checkmark.circle.fill", accent);
    }
    p.restore();
    const QFont f = (selected_ ? OFont::captionEmphasis : OFont::caption).font();
    p.setFont(f);
    p.setPen((selected_ ? OColor::textPrimary : OColor::textSecondary).resolve(dark));
    // Drawn after the restore, so the name fades with the swatch but does not scale.
    p.drawText(QRectF(0, base.bottom() + 8, width(), 18), Qt::AlignCenter, accessibleName());
    p.setOpacity(1);
    // Around the tile at rest, clear of its outline and of its hovered size.
    OFocusRing::paint(p, *this, base.adjusted(-7, -7, 7, 7), 18);
}

} // namespace ovra
