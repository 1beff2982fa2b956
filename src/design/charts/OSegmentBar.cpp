/*
 * Draws a row of fractions as coloured parts inside a capsule and springs from one row to the
 * next. A new row goes through setSegments, which clamps the fractions and makes them the target
 * to_, with the row on screen as from_. While move_ runs from 0 to 1, shownFractions blends the
 * two, and paintEvent turns the blend into rectangles through layout. Colours are not blended:
 * they come straight from segments_.
 */
#include "design/charts/OSegmentBar.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace ovra {

namespace {
const OAnimation kSpring = OAnimation::spring(0.6, 0.85);
}

// move_ starts at 1, its resting end, so the first row appears in place without a spring. The
// height is bounded before it is rounded up to a whole pixel count, which keeps the cast to int in
// range.
OSegmentBar::OSegmentBar(QList<Segment> segments, double height, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), height_(std::clamp(oFinite(height), 0.0, 1e4)), move_(1, kSpring) {
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    for (const auto& seg : segments_) to_.push_back(clampFraction(seg.fraction));
    ticker_ = new OTicker(this, move_);
    // A frame when the edge that moves furthest has moved half a device pixel.
    ticker_->paceBy(move_, [this] { return edgeTravel(from_, to_) * width(); });
}

// Compares running sums, because an edge lies where all fractions before it end. From {0.5, 0.3}
// to {0.3, 0.5} the first edge moves 0.2 and the second stays at 0.8, so the result is 0.2.
double OSegmentBar::edgeTravel(const QList<double>& from, const QList<double>& to) {
    if (from.size() != to.size()) return std::numeric_limits<double>::infinity();
    double a = 0, b = 0, most = 0;
    for (qsizetype i = 0; i < from.size(); ++i) {
        a += from[i];
        b += to[i];
        most = std::max(most, std::abs(b - a));
    }
    return most;
}

// NaN needs its own test, since std::clamp would pass it through.
double OSegmentBar::clampFraction(double f) { return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0); }

QList<QPair<double, double>> OSegmentBar::layout(const QList<double>& fractions, double w) {
    QList<QPair<double, double>> out;
    double x = 0;
    for (double f : fractions) {
        // A spring that overshoots can take a shrinking fraction slightly below 0; the floor keeps
        // its width from turning negative and pulling the later parts back.
        const double width = std::max(0.0, w * f);
        out.push_back({x, width});
        x += width;
    }
    return out;
}

QList<double> OSegmentBar::shownFractions() const {
    const double now = OFrameClock::now();
    if (!move_.animating(now) || from_.size() != to_.size()) return to_;
    const double k = move_.value(now);
    QList<double> out = to_;
    for (qsizetype i = 0; i < out.size(); ++i) out[i] = from_[i] + (to_[i] - from_[i]) * k;
    return out;
}

void OSegmentBar::setSegments(const QList<Segment>& segments) {
    QList<double> after;
    for (const auto& seg : segments) after.push_back(clampFraction(seg.fraction));
    // Must be worked out before segments_ is overwritten below.
    const bool recoloured = [&] {
        if (segments.size() != segments_.size()) return true;
        for (qsizetype i = 0; i < segments.size(); ++i)
            if (!(segments[i].color == segments_[i].color)) return true;
        return false;
    }();
    segments_ = segments;
    // Fractions that move no edge by half a device pixel take no frame; the bar keeps heading
    // where it was, so small changes add up until they show.
    if (after.size() != to_.size() || width() <= 0) { // nothing to move from, or no width yet
        to_ = after;
        move_.jump(1);
        ticker_->kick();
        return;
    }
    if (OPacing::shows(0, edgeTravel(to_, after), width(), devicePixelRatioF())) {
        const double now = OFrameClock::now();
        // Read before to_ and move_ change, so that a row arriving in mid-motion starts from what
        // is on screen instead of jumping.
        from_ = shownFractions();
        to_ = after;
        move_.jump(0);
        move_.setTarget(1, now);
        ticker_->start();
    } else if (recoloured) {
        update();
    }
}

QSize OSegmentBar::sizeHint() const { return {200, static_cast<int>(std::ceil(height_))}; }

void OSegmentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    // The widget is a whole number of pixels high, the bar need not be: a height of 6.5 in a 7
    // pixel widget leaves 0.25 above and below.
    const QRectF r(0, (height() - height_) / 2, width(), height_);
    const QPainterPath capsule = OPaint::capsule(r);
    p.fillPath(capsule, OColor::surfaceAlt.resolve(dark));
    // The clip rounds the outer parts and cuts off a row whose fractions add up to more than 1.
    p.setClipPath(capsule);
    const auto parts = layout(shownFractions(), r.width());
    for (qsizetype i = 0; i < parts.size() && i < segments_.size(); ++i)
        p.fillRect(QRectF(r.left() + parts[i].first, r.top(), parts[i].second, r.height()), segments_[i].color.resolve(dark));
}

} // namespace ovra
