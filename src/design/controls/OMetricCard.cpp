/*
 * Paints a card surface with a figure and caption, while a child ring widget draws the fraction
 * itself. The setters for the two texts store them and ask for a repaint; the fraction goes
 * straight to the ring. Hover progress takes another path: the hover state calls back into
 * applyHover, which changes only the graphics effect. Sizes and text positions both derive from
 * kRing and the spacing tokens.
 */
#include "design/controls/OMetricCard.h"

#include "design/charts/OMiniRing.h"
#include "design/controls/OCard.h"
#include "design/motion/OHoverState.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OSpacing.h"

#include <QPainter>

namespace ovra {

namespace {
constexpr double kRing = 46;
}

OMetricCard::OMetricCard(QString value, QString label, double fraction, ODynColors colors, QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      label_(std::move(label)),
      fraction_(fraction),
      colors_(OColor::orGradient(colors)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ring_ = new OMiniRing(fraction, colors_, {.size = kRing, .lineWidth = 5.5}, nullptr, this);
    ring_->move(static_cast<int>(OSpacing::l), static_cast<int>(OSpacing::l));
    effect_ = new OShadowEffect(this);
    effect_->setShadow(oElevation(OElevation::raised));
    setGraphicsEffect(effect_);
    // The callback uses effect_, so the effect has to exist before the hover state is made.
    hover_ = new OHoverState(this, OAnimation::spring(0.3, 0.7), [this](double h) { applyHover(h); });
}

void OMetricCard::setValue(const QString& value) {
    if (value == value_) return; // a live figure set again unchanged draws nothing
    value_ = value;
    update();
}

void OMetricCard::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    update();
}

void OMetricCard::setFraction(double fraction) {
    fraction_ = fraction;
    ring_->setFraction(fraction);
}

void OMetricCard::applyHover(double h) {
    const QColor glow = colors_.front().resolve(OAppearance::isDark(this));
    // Close to rest the glow layer is removed altogether rather than kept at a negligible alpha.
    // At h = 0.5 the glow has alpha 0.14 and the card a scale of 1.01.
    if (h <= 0.0005)
        effect_->setExtraLayers({});
    else
        effect_->setExtraLayers({OShadowLayer{OPaint::withAlpha(glow, 0.28 * h), 18, {0, 8}}});
    effect_->setTransform(1.0 + 0.02 * h, {});
}

QSize OMetricCard::sizeHint() const { return {240, static_cast<int>(kRing + 2 * OSpacing::l)}; }

QSize OMetricCard::minimumSizeHint() const {
    // Leaves 20 pixels for the texts after the ring, the gap and both margins.
    return {static_cast<int>(kRing + 2 * OSpacing::l + OSpacing::m + 20), sizeHint().height()};
}

void OMetricCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = OAppearance::isDark(this);
    OCard::paintSurface(p, rect(), dark);
    const QFont valueFont = OFont::monoLarge.font(), labelFont = OFont::caption.font();
    const double valueH = OText::height(valueFont), labelH = OText::height(labelFont);
    const double x = OSpacing::l + kRing + OSpacing::m;
    const double w = width() - x - OSpacing::l;
    // Centres figure, gap and caption as one block, whatever height the card is given.
    const double top = (height() - (valueH + OSpacing::xxs + labelH)) / 2;
    OText::line(p, QRectF(x, top, w, valueH), value_, valueFont, OColor::textPrimary.resolve(dark));
    OText::line(p, QRectF(x, top + valueH + OSpacing::xxs, w, labelH), label_, labelFont, OColor::textSecondary.resolve(dark));
}

} // namespace ovra
