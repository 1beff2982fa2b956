/*
 * Two round indicators: a dial for one speed and an endless comet spinner. Both leave paintEvent
 * empty and draw through an OOverflowEffect, so that strokes and glow can reach past the widget's
 * square. In the dial, setValue and setActive move two animated values, the ticker asks for frames
 * while either runs, and paintGauge reads both at the current time. The spinner keeps no animation
 * state: its angle follows from the clock alone.
 */
#include "design/charts/OSpeedGauge.h"

#include "common/Format.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OFinite.h"
#include "design/paint/OOverflowEffect.h"
#include "design/paint/OPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace ovra {

namespace {

// The gauge gradient: the closing colour list spread over 270 degrees starting at 12 o'clock on
// screen; the last quarter (9 to 12 o'clock) keeps the first colour.
QConicalGradient gaugeGradient(const QPointF& centre, const QList<QColor>& colors) {
    QGradientStops stops;
    const auto n = colors.size();
    // The modulo brings the first colour back at 0.75 to close the list: three colours land at 0,
    // 0.25 and 0.5, then the first again. The list must not be empty; the constructor sees to that
    // by putting in the brand colour.
    for (qsizetype k = 0; k <= n; ++k) stops.push_back({0.75 * static_cast<double>(k) / static_cast<double>(n), colors[k % n]});
    stops.push_back({1.0, colors.front()});
    return OPaint::conic(centre, 0.75, stops);
}

} // namespace

// shown_ is computed from max_, so max_ has to stay declared before it in the class. A limit below
// 1 is raised to 1, which rules out a division by zero; a NaN limit is kept and makes every
// fraction 0.
OSpeedGauge::OSpeedGauge(double value, double maxValue, QString label, ODynColors colors, Options options, QWidget* parent)
    : QWidget(parent),
      value_(value),
      max_(std::isnan(maxValue) ? maxValue : std::max(maxValue, 1.0)),
      label_(std::move(label)),
      colors_(colors.isEmpty() ? ODynColors{OColor::brand()} : std::move(colors)),
      size_(std::clamp(oFinite(options.size), 0.0, 4096.0)),
      active_(options.active),
      shown_(fraction(value, max_), OAnimation::linear(0.15)),
      activeAmount_(options.active ? 1 : 0, OAnimation::easeOut(0.2)) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::describe(this, QAccessible::Indicator);
    setAccessibleName(label_);
    OAccessible::setValue(this, accessibilityValue(value));
    ticker_ = new OTicker(this, [this] {
        const double now = OFrameClock::now();
        return shown_.animating(now) || activeAmount_.animating(now);
    });
    // The fade of the whole gauge takes every display frame; the arc alone, a frame each half
    // device pixel of its end's way.
    ticker_->setPacing([this] {
        const double now = OFrameClock::now();
        if (activeAmount_.animating(now)) return now;
        return OPacing::nextFrame(shown_, now, arcPixels(), devicePixelRatioF());
    });
    // The margin is half the line width plus 18 pixels for the glow: 4.4 + 18 = 22.4 at size 160.
    setGraphicsEffect(new OOverflowEffect(this, 0.055 * size_ / 2 + 18, [this](QPainter& p) { paintGauge(p); }));
}

double OSpeedGauge::fraction(double value, double maxValue) {
    const double f = value / maxValue;
    // Tested after the division, so that 0/0 and infinity over infinity are caught as well as a
    // NaN argument.
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

OSpeedGauge::Reading OSpeedGauge::reading(double mbps) {
    if (std::isnan(mbps) || mbps < 1) return {QStringLiteral("0"), QStringLiteral("MB/s")};
    const double v = oFinite(mbps, 1e15);
    const std::string whole = cformat("%.0f", {v});
    // The unit follows the rounded text, not the raw speed, so a four-digit MB/s figure never
    // shows: 999.4 reads "999 MB/s", while 999.6 rounds to "1000" and becomes "0.98 GB/s".
    if (whole.size() < 4) return {QString::fromStdString(whole), QStringLiteral("MB/s")};
    return {QString::fromStdString(cformat("%.2f", {v / 1024})), QStringLiteral("GB/s")};
}

QString OSpeedGauge::numberText(double value) { return reading(value).number; }

QString OSpeedGauge::accessibilityValue(double value) {
    const Reading r = reading(value);
    return r.number + QLatin1Char(' ') + r.unit;
}

// The old reading is taken before value_ changes, because the figure can change when the arc does
// not visibly move. At size 160 with a limit of 1000, one MB/s is about 0.38 pixels of arc, under
// half a pixel on a screen of ratio 1, yet the number differs and needs a repaint.
void OSpeedGauge::setValue(double value) {
    const Reading before = reading(value_);
    value_ = value;
    OAccessible::setValue(this, accessibilityValue(value));
    const Reading after = reading(value);
    // The arc moves when it shows (half a device pixel along it); the figure when it reads
    // differently.
    if (OPacing::moveTo(shown_, fraction(value, max_), OFrameClock::now(), arcPixels(), devicePixelRatioF()))
        ticker_->start();
    else if (before.number != after.number || before.unit != after.unit)
        update();
}

// The full sweep is three quarters of the circumference, about 377 pixels at size 160.
double OSpeedGauge::arcPixels() const { return sweep * std::numbers::pi * size_; }

void OSpeedGauge::setActive(bool active) {
    active_ = active;
    activeAmount_.setTarget(active ? 1 : 0, OFrameClock::now());
    ticker_->kick();
}

// Runs from 0.45 for an inactive dial to 1 for an active one.
double OSpeedGauge::opacity() const { return 0.45 + 0.55 * activeAmount_.value(OFrameClock::now()); }

QSize OSpeedGauge::sizeHint() const { return size(); }

void OSpeedGauge::paintEvent(QPaintEvent*) {}

void OSpeedGauge::paintGauge(QPainter& p) {
    const bool dark = OAppearance::isDark(this);
    const QList<QColor> colors = oResolve(colors_, dark);
    const double lw = 0.055 * size_;
    const QRectF sq(0, 0, size_, size_);
    const QPointF c = sq.center();
    // Angles are in turns: the dial runs from 0.375 at the lower left over the top to 1.125 at the
    // lower right, leaving the bottom quarter open.
    const double start = 135.0 / 360.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    OPaint::strokeArc(p, sq, start, start + sweep, lw, OColor::surfaceAlt.resolve(dark));
    const QConicalGradient gradient = gaugeGradient(c, colors);
    p.save();
    // setOpacity replaces the painter's opacity, so the dial's own fade has to be multiplied in.
    p.setOpacity(p.opacity() * 0.14);
    OPaint::strokeArc(p, sq, start, start + sweep, lw, gradient);
    p.restore();
    const double f = shown_.value(OFrameClock::now());
    // At size 160 this limit is about 1.5 pixels of arc, while the round-capped glow would still
    // be a full line width, 8.8 pixels, across.
    if (f > 0.004) {
        QPainterPathStroker stroker;
        stroker.setWidth(lw);
        stroker.setCapStyle(Qt::RoundCap);
        const double glow = 8 + 4 * activeAmount_.value(OFrameClock::now());
        OPaint::drawShadow(p, stroker.createStroke(OPaint::arc(sq, start, start + sweep * f)), oGlow(colors.front(), glow, 0.28));
        OPaint::strokeArc(p, sq, start, start + sweep * f, lw, gradient);
    }
    const QColor tick = OColor::textTertiary.opacity(0.55).resolve(dark);
    for (int i = 0; i < 9; ++i) {
        p.save();
        p.translate(c);
        // Nine ticks span eight gaps of 33.75 degrees, counted clockwise from 12 o'clock; the
        // fifth stands at the top.
        p.rotate(225 + 270.0 * i / 8);
        const double len = 0.035 * size_;
        p.fillRect(QRectF(-0.75, -0.4 * size_ - len / 2, 1.5, len), tick);
        p.restore();
    }
    // The centre column: number, unit, caption.
    QFont number = OFontToken{0.19 * size_, QFont::Bold, OFontDesign::rounded, true}.font();
    number.setPixelSize(std::max(1, static_cast<int>(std::lround(0.19 * size_))));
    // The figure comes from value_, not shown_, so it changes at once while the arc is still
    // moving.
    const Reading shown = reading(value_);
    const QString& text = shown.number;
    const double maxW = 0.62 * size_;
    const double natural = OText::width(text, number);
    // Shrinks to fit but not below 0.6: at size 160 the room is 99.2, so a text 150 wide takes 30
    // pixels down to 19. A longer text may still exceed the room.
    if (natural > maxW) number.setPixelSize(std::max(1, static_cast<int>(number.pixelSize() * std::max(0.6, maxW / natural))));
    const QFont unit = OFont::caption.font(), caption = OFont::captionEmphasis.font();
    const double nh = OText::height(number), uh = OText::height(unit), ch = OText::height(caption);
    // These gaps must match the steps of y below, 2 and then 3, or the column sits off centre.
    const double total = nh + 2 + uh + 2 + 1 + ch;
    double y = c.y() - total / 2;
    OText::line(p, QRectF(0, y, size_, nh), text, number, OColor::textPrimary.resolve(dark), Qt::AlignCenter);
    y += nh + 2;
    OText::line(p, QRectF(0, y, size_, uh), shown.unit, unit, OColor::textTertiary.resolve(dark), Qt::AlignCenter);
    y += uh + 3;
    OText::line(p, QRectF(0, y, size_, ch), label_, caption, OColor::textSecondary.resolve(dark), Qt::AlignCenter);
    p.restore();
}

OCometSpinner::OCometSpinner(double size, ODynColors colors, QWidget* parent)
    : QWidget(parent),
      size_(std::clamp(oFinite(size), 0.0, 4096.0)),
      colors_(colors.isEmpty() ? ODynColors{OColor::brand()} : std::move(colors)) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::hide(this);
    ticker_ = new OTicker(this, [] { return !OMotion::reduceMotion(); });
    ticker_->paceLoop([this] { return turnSpeed(size_); });
    // Half of the 0.14 line width lies outside the square; one more pixel leaves room for its soft
    // edge.
    setGraphicsEffect(new OOverflowEffect(this, 0.07 * size_ + 1, [this](QPainter& p) {
        const QList<QColor> colors = oResolve(colors_, OAppearance::isDark(this));
        const QRectF sq(0, 0, size_, size_);
        const double turn = OMotion::reduceMotion() ? 0 : angle(OFrameClock::referenceNow()) / 360.0;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient starts at the same turn as the arc, so the tail and head keep their colours
        // while the whole shape rotates.
        OPaint::strokeArc(p, sq, 0.01 + turn, 0.70 + turn, 0.14 * size_, OPaint::conic(sq.center(), turn, comet(colors)));
        p.restore();
    }));
}

// Fades from a clear tail to a solid head. The second colour holds until 0.72, just past the arc's
// end at 0.70, so the head does not fade at its tip. The list needs at least one colour; a single
// one serves for both tail and head.
QGradientStops OCometSpinner::comet(const QList<QColor>& colors) {
    const QColor a = colors.front(), b = colors.size() >= 2 ? colors[1] : colors.front();
    return {{0.0, OPaint::withAlpha(a, 0)},  {0.35, OPaint::withAlpha(a, 0.4)}, {0.70, b}, {0.72, b},
            {0.76, OPaint::withAlpha(b, 0)}, {1.0, OPaint::withAlpha(b, 0)}};
}

void OCometSpinner::paintEvent(QPaintEvent*) {}

} // namespace ovra
