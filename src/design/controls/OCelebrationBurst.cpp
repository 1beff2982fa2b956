/*
 * The elapsed time since construction drives everything here. The ticker asks for frames until the
 * lifetime is over, and each paint reads the clock again and has sparks() work out the whole ring
 * for that moment. sparks() depends on its arguments alone, so no spark is stored or moved between
 * frames. Both sides must read OFrameClock, the clock that start_ was taken from.
 */
#include "design/controls/OCelebrationBurst.h"

#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace ovra {

OCelebrationBurst::OCelebrationBurst(ODynColors colors, QWidget* parent)
    : QWidget(parent), colors_(colors.isEmpty() ? ODynColors{OColor::brand()} : std::move(colors)), start_(OFrameClock::now()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Past its lifetime nothing is visible, so the frames stop there.
    ticker_ = new OTicker(this, [this] { return !OMotion::reduceMotion() && OFrameClock::now() - start_ <= lifetime; });
}

QList<OCelebrationBurst::Spark> OCelebrationBurst::sparks(double t, double w, double h, int colorCount) {
    QList<Spark> out;
    const double cx = w / 2, cy = h / 2;
    const double rise = 18 * t * t;
    const double alpha = std::max(0.0, 1 - t / lifetime);
    // 150 * 1.4 is 210, so the two branches meet without a jump at the end of the lifetime.
    // Halfway, at t = 0.7, travel is 105, the rise 8.82 and the radius 1.75.
    const double travel = t <= lifetime ? 150 * t : 210;
    const double r = 3.5 * alpha;
    for (int i = 0; i < sparkCount; ++i) {
        const double a = static_cast<double>(i) / sparkCount * 2 * std::numbers::pi;
        // The sine gives each spark a fixed share of the travel, between 0.6 and 1.1, so the ring
        // looks uneven yet stays consistent from frame to frame.
        const double d = (0.6 + 0.5 * std::abs(std::sin(1.3 * i))) * travel;
        out.push_back({{cx + std::cos(a) * d, cy + std::sin(a) * d - rise}, r, alpha, colorCount > 0 ? i % colorCount : 0});
    }
    return out;
}

void OCelebrationBurst::paintEvent(QPaintEvent*) {
    if (OMotion::reduceMotion()) return;
    const double t = std::max(0.0, OFrameClock::now() - start_);
    if (t >= lifetime) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<QColor> colors = oResolve(colors_, OAppearance::isDark(this));
    for (const Spark& s : sparks(t, width(), height(), static_cast<int>(colors.size()))) {
        p.setBrush(OPaint::withAlpha(colors[s.colorIndex], colors[s.colorIndex].alphaF() * s.alpha));
        p.drawEllipse(s.centre, s.radius, s.radius);
    }
}

} // namespace ovra
