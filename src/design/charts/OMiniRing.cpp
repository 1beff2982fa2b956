#include "design/charts/OMiniRing.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OFinite.h"
#include "design/paint/OOverflowEffect.h"
#include "design/paint/OPaint.h"
#include "design/paint/ORingPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace ovra {

OMiniRing::OMiniRing(double fraction, ODynColors colors, Options options, QWidget* center, QWidget* parent)
    : QWidget(parent),
      fraction_(fraction),
      colors_(OColor::orGradient(colors)),
      size_(std::clamp(oFinite(options.size), 0.0, 4096.0)),
      lineWidth_(std::clamp(oFinite(options.lineWidth), 0.0, 1024.0)),
      center_(center),
      shown_(arcEnd(fraction), OMotion::gauge) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::hide(this);
    ticker_ = new OTicker(this, shown_);
    // A frame when the arc's end has moved half a device pixel along the ring, at most one a
    // display frame: a core whose share barely changed takes few.
    ticker_->paceBy(shown_, [this] { return std::numbers::pi * size_; }); // the ring's length
    if (center_) center_->setParent(this);
    setGraphicsEffect(new OOverflowEffect(this, lineWidth_ / 2 + 1, [this](QPainter& p) {
        const bool dark = OAppearance::isDark(this);
        paint(p, QRectF(0, 0, size_, size_), shown_.value(OFrameClock::now()), oResolve(colors_, dark), lineWidth_,
              OColor::surfaceAlt.resolve(dark));
    }));
}

double OMiniRing::arcEnd(double fraction) {
    if (std::isnan(fraction)) return 0.02;
    return std::clamp(fraction, 0.02, 1.0);
}

void OMiniRing::setFraction(double fraction) {
    fraction_ = fraction;
    // A share that moved the arc's end less than half a device pixel takes no frame; small
    // moves add up until they show.
    if (OPacing::moveTo(shown_, arcEnd(fraction), OFrameClock::now(), std::numbers::pi * size_, devicePixelRatioF()))
        ticker_->start();
}

void OMiniRing::setColors(ODynColors colors) {
    colors = OColor::orGradient(colors);
    if (colors == colors_) return;
    colors_ = std::move(colors);
    update();
}

QSize OMiniRing::sizeHint() const { return size(); }

void OMiniRing::resizeEvent(QResizeEvent*) {
    if (!center_) return;
    // A centre with a size limit of its own stands in the middle; any other fills the ring.
    const QSize size = center_->maximumSize().boundedTo(this->size());
    center_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void OMiniRing::paint(QPainter& p, const QRectF& rect, double fraction, const QList<QColor>& colors, double lineWidth,
                      const QColor& track) {
    const QRectF sq = ORingPaint::square(rect);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    ORingPaint::track(p, sq, lineWidth, track);
    // The arc starts at 12 o'clock: a quarter turn before the 3 o'clock origin.
    OPaint::strokeArc(p, sq, -0.25, -0.25 + arcEnd(fraction), lineWidth, ORingPaint::closing(sq, colors, -0.25));
    p.restore();
}

void OMiniRing::paintEvent(QPaintEvent*) {}

} // namespace ovra
