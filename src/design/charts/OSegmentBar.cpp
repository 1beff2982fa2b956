#include "design/charts/OSegmentBar.h"

#include "design/motion/OFrameClock.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <cmath>

namespace ovra {

namespace {
const OAnimation kSpring = OAnimation::spring(0.6, 0.85);
}

OSegmentBar::OSegmentBar(QList<Segment> segments, double height, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), height_(std::clamp(oFinite(height), 0.0, 1e4)) {
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    ticker_ = new OTicker(this, [this] {
        moving_ = moving_ && OFrameClock::now() - start_ < kSpring.settleTime();
        return moving_;
    });
}

double OSegmentBar::clampFraction(double f) { return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0); }

QList<QPair<double, double>> OSegmentBar::layout(const QList<double>& fractions, double w) {
    QList<QPair<double, double>> out;
    double x = 0;
    for (double f : fractions) {
        const double width = std::max(0.0, w * f);
        out.push_back({x, width});
        x += width;
    }
    return out;
}

QList<double> OSegmentBar::shownFractions() const {
    QList<double> target;
    for (const auto& s : segments_) target.push_back(clampFraction(s.fraction));
    if (!moving_ || from_.size() != target.size()) return target;
    const double k = kSpring.value(OFrameClock::now() - start_);
    for (qsizetype i = 0; i < target.size(); ++i) target[i] = from_[i] + (target[i] - from_[i]) * k;
    return target;
}

void OSegmentBar::setSegments(const QList<Segment>& segments) {
    QList<double> before, after;
    for (const auto& s : segments_) before.push_back(s.fraction);
    for (const auto& s : segments) after.push_back(s.fraction);
    const QList<double> shown = shownFractions();
    segments_ = segments;
    if (before != after && shown.size() == segments.size()) {
        from_ = shown;
        start_ = OFrameClock::now();
        moving_ = true;
    }
    ticker_->kick();
}

QSize OSegmentBar::sizeHint() const { return {200, static_cast<int>(std::ceil(height_))}; }

void OSegmentBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF r(0, (height() - height_) / 2, width(), height_);
    const QPainterPath capsule = OPaint::capsule(r);
    p.fillPath(capsule, OColor::surfaceAlt.resolve(dark));
    p.setClipPath(capsule);
    const auto parts = layout(shownFractions(), r.width());
    for (qsizetype i = 0; i < parts.size() && i < segments_.size(); ++i)
        p.fillRect(QRectF(r.left() + parts[i].first, r.top(), parts[i].second, r.height()), segments_[i].color.resolve(dark));
}

} // namespace ovra
