/*
 * Draws a capsule button and animates its press. The pressed and released signals set the target
 * of one spring value and start the ticker; both the glow and the painting derive their state from
 * that value at the frame clock's time, so they stay in step. The style variant decides font,
 * padding, colours and whether a shadow effect exists. Changes of style or enabled state refresh
 * the glow separately from the repaint, because the glow lives in the effect and not in
 * paintEvent.
 */
#include "design/controls/OButton.h"

#include "design/controls/OFocusRing.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace ovra {

namespace {

const OAnimation kPressSpring = OAnimation::spring(0.25, 0.7);

OFontToken fontOf(const OButtonStyle& style) {
    // Large is tested before compact, so a style with both set gets the title font; the paddings
    // in OButtonLook::of follow the same order.
    if (const auto* p = std::get_if<OPrimaryButtonStyle>(&style)) {
        if (p->large) return OFont::title;
        return p->compact ? OFont::bodyEmphasis : OFont::headline;
    }
    return std::get<OSecondaryButtonStyle>(style).compact ? OFont::bodyEmphasis : OFont::headline;
}

} // namespace

OButtonLook OButtonLook::of(const OButtonStyle& style) {
    OButtonLook look;
    const OFontToken f = fontOf(style);
    look.font = {f.size, static_cast<int>(f.weight)};
    if (const auto* p = std::get_if<OPrimaryButtonStyle>(&style)) {
        if (p->large)
            look.paddingH = 32, look.paddingV = 16;
        else if (p->compact)
            look.paddingH = 12, look.paddingV = 8;
        else
            look.paddingH = 24, look.paddingV = 12;
        look.pressedOpacity = 0.85;
        look.glowRadius = 8;
        look.pressedGlowRadius = 4;
    } else {
        // The glow radii stay at 0 here, since a secondary button has no effect to apply them to.
        const bool compact = std::get<OSecondaryButtonStyle>(style).compact;
        look.paddingH = compact ? 12 : 24;
        look.paddingV = compact ? 8 : 12;
        look.pressedOpacity = 0.8;
    }
    look.pressedScale = 0.97;
    return look;
}

OButton::OButton(const QString& text, OButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style), press_(0, kPressSpring) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches it with Tab; a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ticker_ = new OTicker(this, [this] {
        // Whether the spring moves is read before the glow is updated, so the tick that finds it
        // at rest still sets the final radius.
        const bool moving = press_.animating(OFrameClock::now());
        updateGlow();
        return moving;
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
        // The target is set before the kick, so the first tick already finds the spring on its
        // way.
        press_.setTarget(1, OFrameClock::now());
        ticker_->kick();
    });
    connect(this, &QAbstractButton::released, this, [this] {
        press_.setTarget(0, OFrameClock::now());
        ticker_->kick();
    });
    // The effect does not exist yet, so this call creates it for a primary style and sets the
    // first glow.
    setStyle(style);
}

// Keeps one rule: effect_ is set exactly when the style is primary. updateGlow depends on it, so
// style_ and effect_ must both be settled before it is called.
void OButton::setStyle(OButtonStyle style) {
    style_ = style;
    if (std::holds_alternative<OPrimaryButtonStyle>(style_) && !effect_) {
        effect_ = new OShadowEffect(this);
        setGraphicsEffect(effect_);
    } else if (!std::holds_alternative<OPrimaryButtonStyle>(style_) && effect_) {
        // Removing the effect from the widget also deletes it, so the pointer has to be cleared as
        // well.
        setGraphicsEffect(nullptr);
        effect_ = nullptr;
    }
    updateGlow();
    updateGeometry();
    update();
}

double OButton::pressAmount() const { return press_.value(OFrameClock::now()); }

QFont OButton::labelFont() const { return fontOf(style_).font(); }

void OButton::updateGlow() {
    if (!effect_) return;
    // std::get would throw for a secondary style; the check of effect_ above rules that out.
    const auto& primary = std::get<OPrimaryButtonStyle>(style_);
    const OButtonLook look = OButtonLook::of(style_);
    const double h = pressAmount();
    // Blends from the resting to the pressed radius: half pressed gives 8 + (4 - 8) * 0.5 = 6.
    const double radius = look.glowRadius + (look.pressedGlowRadius - look.glowRadius) * h;
    if (!primary.enabled || !isEnabled()) {
        // The effect stays installed with no layers, so enabling the button again only has to set
        // them.
        effect_->setLayers({});
        return;
    }
    const QColor accent = OColor::brand().resolve(OAppearance::isDark(this));
    effect_->setLayers({OShadowLayer{OPaint::withAlpha(accent, 0.16), radius, {0, 4}}});
}

bool OButton::looksEnabled() const {
    if (!isEnabled()) return false;
    const auto* primary = std::get_if<OPrimaryButtonStyle>(&style_);
    return !primary || primary->enabled;
}

QColor OButton::labelColor(bool dark) const {
    // The disabled look comes before the style, so both kinds of button share one faint label
    // colour.
    if (!looksEnabled()) return OColor::textTertiary.resolve(dark);
    return std::holds_alternative<OPrimaryButtonStyle>(style_) ? OColor::onAccent.resolve(dark)
                                                               : OColor::textPrimary.resolve(dark);
}

void OButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Qt also sends this when an ancestor is enabled or disabled, so the cursor and glow follow
    // that too.
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        updateGlow();
        update();
    }
}

// Only label and padding count. The glow adds no room, and the press scale shrinks the drawing
// inside an unchanged widget, so pressing does not disturb the layout.
QSize OButton::sizeHint() const {
    const OButtonLook look = OButtonLook::of(style_);
    const QFont f = labelFont();
    return {static_cast<int>(std::ceil(OText::width(text(), f) + 2 * look.paddingH)),
            static_cast<int>(OText::height(f) + 2 * look.paddingV)};
}

void OButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const OButtonLook look = OButtonLook::of(style_);
    const double h = pressAmount();
    const double scale = 1 + (look.pressedScale - 1) * h;
    // At full press the factor equals the look's value, 0.85 for a primary button; half pressed it
    // is 0.925.
    p.setOpacity(1 + (look.pressedOpacity - 1) * h);
    // Moving the origin to the centre and back makes the button shrink around its middle: at scale
    // 0.97 a width of 100 draws 97 wide, 1.5 in from each side. Without this it would shrink
    // towards the top left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    const QRectF r = rect();
    const QPainterPath capsule = OPaint::capsule(r);
    const QColor labelColor = this->labelColor(dark);
    // A primary button that looks disabled falls to the other branch and gets the neutral fill,
    // but no outline.
    if (std::holds_alternative<OPrimaryButtonStyle>(style_) && looksEnabled()) {
        p.fillPath(capsule, OColor::brandGradient(r, dark));
        // The gradient ends at the vertical centre, and its last, fully transparent colour
        // continues below, so only the upper half is lightened.
        QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
        sheen.setColorAt(0, OPaint::withAlpha(Qt::white, 0.13));
        sheen.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
        p.fillPath(capsule, sheen);
        OPaint::strokeInside(p, r, 0, OPaint::withAlpha(Qt::white, 0.14), 1, true);
    } else {
        p.fillPath(capsule, OColor::surfaceAlt.resolve(dark));
        // A secondary button keeps its outline; a disabled one draws it faint.
        if (!std::holds_alternative<OPrimaryButtonStyle>(style_))
            OPaint::strokeInside(p, r, 0, OPaint::withAlpha(OColor::border.resolve(dark), looksEnabled() ? 1.0 : 0.5), 1, true);
    }
    OText::line(p, r.adjusted(look.paddingH, look.paddingV, -look.paddingH, -look.paddingV), text(), labelFont(), labelColor,
                Qt::AlignCenter);
    // Painted last to lie over the fill and label, with the press scale and opacity still set on
    // the painter.
    OFocusRing::paint(p, *this, r, -1);
}

} // namespace ovra
