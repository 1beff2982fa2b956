/*
 * The checkbox and the live dot both keep a time-based state, let a ticker ask for repaints and
 * read the state at the current frame while painting. A click on the checkbox only runs the
 * caller's callback; its look changes when setOn or setMixed passes through showState. The dot is
 * painted in two layers: paintEvent draws the glowing disc, and a graphics effect draws the ring
 * beneath it, beyond the widget's edge. The ring's timing counts from pulseStart_, which every
 * show sets anew.
 */
#include "design/controls/OCheckbox.h"

#include "design/controls/OFocusRing.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadow.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OUiText.h"

#include <QGraphicsEffect>
#include <QPainter>

#include <cmath>

namespace ovra {

OCheckbox::OCheckbox(bool isOn, ODynColors colors, std::function<void()> toggle, QWidget* parent)
    : QAbstractButton(parent),
      on_(isOn),
      colors_(std::move(colors)),
      toggle_(std::move(toggle)),
      anim_(isOn ? 1 : 0, OAnimation::spring(0.28, 0.6)) {
    setFixedSize(19, 19);
    setCursor(Qt::PointingHandCursor);
    // The keyboard reaches it with Tab; a click leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::describe(this, QAccessible::CheckBox);
    setAccessibleName(oUiText("勾选"));
    OAccessible::setValue(this, on_ ? oUiText("已选中") : oUiText("未选中"));
    ticker_ = new OTicker(this, anim_);
    // The click leaves on_ alone, so the box keeps its look until the caller answers with setOn or
    // setMixed.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (toggle_) toggle_();
    });
}

void OCheckbox::setOn(bool on) {
    on_ = on;
    showState();
}

void OCheckbox::setMixed(bool mixed) {
    mixed_ = mixed;
    showState();
}

// On and mixed share the target 1 and differ only in the mark and the accessible value, with on
// taking precedence. setOn(false) does not clear mixed_, so a box that was mixed before shows its
// dash again.
void OCheckbox::showState() {
    OAccessible::setValue(this, on_ ? oUiText("已选中") : (mixed_ ? oUiText("部分选中") : oUiText("未选中")));
    anim_.animateTo(on_ || mixed_ ? 1 : 0, OFrameClock::now());
    ticker_->kick();
}

double OCheckbox::amount() const { return anim_.value(OFrameClock::now()); }

void OCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const double h = amount();
    const QRectF r(0, 0, side, side);
    // The outline fades out as the box turns on.
    const QColor outline = OColor::textTertiary.opacity(0.6 * std::clamp(1 - h, 0.0, 1.0)).resolve(dark);
    if (outline.alpha() > 0) OPaint::strokeInside(p, r, 6, outline, 1.5);
    const double fillOpacity = std::clamp(h, 0.0, 1.0);
    if (fillOpacity > 0 && !colors_.isEmpty()) {
        // h is not clamped here, only the opacity is: 0.5 gives a scale of 0.8, and a value of 1.1
        // would swell the box to 1.04.
        const double scale = 0.6 + 0.4 * h;
        p.save();
        p.translate(r.center());
        p.scale(scale, scale);
        p.translate(-r.center());
        p.setOpacity(fillOpacity);
        p.fillPath(OPaint::continuousRect(r, 6), OPaint::linearTopLeadingToBottomTrailing(r, oResolve(colors_, dark)));
        p.restore();
    }
    // The restore() above has dropped the scale, so the mark grows through its own size instead: 5
    // at h = 0.5, 10 at h = 1.
    if (fillOpacity > 0) {
        const double mark = 10 * std::max(0.0, h);
        p.setOpacity(fillOpacity);
        OSymbol::draw(p, QRectF(r.center().x() - mark / 2, r.center().y() - mark / 2, mark, mark),
                      isMixed() ? "minus" : "checkmark", Qt::white);
    }
    OFocusRing::paint(p, *this, r, 6);
}

namespace {

// Draws the pulse ring around the dot, outside the widget's rectangle, so the ring never takes
// layout space.
class PulseRing : public QGraphicsEffect {
public:
    PulseRing(OLiveDot* dot, std::function<void(QPainter&, const QPointF&)> drawRing)
        : QGraphicsEffect(dot), drawRing_(std::move(drawRing)) {}

    // At its largest the ring's radius is 2.6 times the dot's, which reaches 0.8 of the dot's size
    // past its edge; the 2 extra leave room for the pen and its smoothing. For a dot of 10 the
    // ring reaches 8 outside and the rectangle grows by 10. A larger ring scale needs a larger
    // factor here, or the ring is cut off.
    QRectF boundingRectFor(const QRectF& r) const override {
        const double grow = std::max(r.width(), r.height()) * 0.8 + 2;
        return r.adjusted(-grow, -grow, grow, grow);
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap px = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF box = boundingRectFor(sourceBoundingRect(Qt::LogicalCoordinates));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The rectangle grew evenly on all sides, so its centre is still the dot's. The ring goes
        // first so that the disc lies on top of it.
        drawRing_(*painter, box.center());
        painter->restore();
        if (!px.isNull()) painter->drawPixmap(offset, px);
    }

private:
    std::function<void(QPainter&, const QPointF&)> drawRing_;
};

} // namespace

OLiveDot::OLiveDot(ODynColor color, double size, QWidget* parent)
    : QWidget(parent), color_(color), size_(std::clamp(oFinite(size), 0.0, 1024.0)) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::hide(this);
    // The dot owns the effect, which is why the lambda can hold a bare pointer to the dot.
    setGraphicsEffect(new PulseRing(this, [this](QPainter& p, const QPointF& centre) {
        if (OMotion::reduceMotion()) return;
        const QColor c = color_.resolve(OAppearance::isDark(this));
        const double now = OFrameClock::now();
        // The whole pulses are dropped and the fraction kept: 2.0 s after the start is 1.25
        // periods, so the phase is 0.25.
        const double phase = pulseStart_ ? std::fmod(std::max(0.0, now - *pulseStart_) / period, 1.0) : 0;
        const double r = size_ / 2 * ringScale(phase);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(OPaint::withAlpha(c, c.alphaF() * ringOpacity(phase)), 1.5));
        p.drawEllipse(centre, r, r);
    }));
    ticker_ = new OTicker(this, [this] { return pulseStart_.has_value() && !OMotion::reduceMotion(); });
    // A frame when the ring has grown half a device pixel, not every display frame.
    ticker_->setPacing([this] {
        const double start = pulseStart_.value_or(OFrameClock::now());
        return start + nextFrame(OFrameClock::now() - start, ringGrowth() * devicePixelRatioF());
    });
}

// Growth is 0.8 of the dot's size: a dot of 8 gains 4 * 1.6 = 6.4 logical pixels of radius. The
// pacing multiplies this by the device pixel ratio, giving 12.8 on a 2x screen.
double OLiveDot::ringGrowth() const { return size_ / 2 * (ringScaleAt(1) - ringScaleAt(0)); }

// The ring grows with the eased value and not evenly with time, so this looks for the phase at
// which that value is one step further on. With 2.0 s elapsed, pulse is 1 and phase 0.25; if no
// full step is left, the answer is 2 * 1.6 = 3.2 s.
double OLiveDot::nextFrame(double elapsed, double growthPixels) {
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(elapsed >= 0)) elapsed = 0;
    const double pulse = std::floor(elapsed / period);
    const double phase = elapsed / period - pulse;
    const double step = OPacing::step(growthPixels, 1);
    const auto eased = [](double ph) { return OAnimation::easeOut(1).value(ph); };
    const double want = eased(phase) + step;
    // Grown out (and faded): the next frame starts the next pulse.
    if (!(want < 1)) return (pulse + 1) * period;
    // Bisection, which relies on the ease-out rising steadily. lo stays short of the wanted value
    // and hi at or past it, so returning hi keeps the frame from coming before the growth is
    // reached.
    double lo = phase, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (eased(mid) < want ? lo : hi) = mid;
    }
    return (pulse + hi) * period;
}

double OLiveDot::ringScale(double phase) { return ringScaleAt(OAnimation::easeOut(1).value(phase)); }

double OLiveDot::ringOpacity(double phase) { return ringOpacityAt(OAnimation::easeOut(1).value(phase)); }

// Each show starts again at phase 0. pulseStart_ has to be set before the kick because the
// ticker's condition reads it; with reduce motion on it stays empty and pulsing() is false.
void OLiveDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    pulseStart_.reset();
    if (!OMotion::reduceMotion()) pulseStart_ = OFrameClock::now();
    ticker_->kick();
}

void OLiveDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color_.resolve(OAppearance::isDark(this));
    const QPointF centre(size_ / 2, size_ / 2);
    QPainterPath disc;
    disc.addEllipse(centre, size_ / 2, size_ / 2);
    OPaint::drawShadow(p, disc, oGlow(c, 3, 0.7));
    p.fillPath(disc, c);
}

} // namespace ovra
