#include "design/charts/ORingGauge.h"

#include "common/Format.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OPacing.h"
#include "design/paint/OBlur.h"
#include "design/paint/OFinite.h"
#include "design/paint/OOverflowEffect.h"
#include "design/paint/OPaint.h"
#include "design/paint/ORingPaint.h"
#include "design/paint/OShadow.h"
#include "design/raster/OStrokeRaster.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace ovra {

ORingGauge::ORingGauge(double progress, ODynColors colors, Options options, QWidget* center, QWidget* parent)
    : QWidget(parent),
      progress_(progress),
      spinning_(options.spinning),
      colors_(OColor::orGradient(colors)),
      lineWidth_(std::clamp(oFinite(options.lineWidth), 0.0, 1024.0)),
      size_(std::clamp(oFinite(options.size), 0.0, 4096.0)),
      center_(center),
      shown_(oFinite(progress), OMotion::gauge) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::describe(this, QAccessible::ProgressBar);
    setAccessibleName(options.a11yLabel.value_or(QString()));
    OAccessible::setValue(this, percentText(progress));
    ticker_ = new OTicker(this, [this] { return animating(); });
    // A turning spinner takes every display frame; the arc a frame when its end has moved half a
    // device pixel along the ring.
    ticker_->setPacing([this] {
        const double now = OFrameClock::now();
        if (spinning_ && spinStart_) return now;
        return OPacing::nextFrame(shown_, now, arcPixels(), devicePixelRatioF());
    });
    ticker_->setDamage([this] { return damage(); });
    if (center_) center_->setParent(this);
    // Strokes are centred on the frame's circle and the arc glows: both reach past the frame.
    setGraphicsEffect(new OOverflowEffect(this, overflow(), [this](QPainter& p) { paintGauge(p); }));
}

long long ORingGauge::percent(double progress) {
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return std::llround(p * 100.0);
}

QString ORingGauge::percentText(double progress) {
    return QString::fromStdString(formatInt(percent(progress))) + QLatin1Char('%');
}

void ORingGauge::setProgress(double progress) {
    progress_ = progress;
    OAccessible::setValue(this, percentText(progress));
    // A change the arc would show by less than half a device pixel takes no frame; small
    // changes add up until they show.
    if (OPacing::moveTo(shown_, oFinite(progress), OFrameClock::now(), arcPixels(), devicePixelRatioF())) ticker_->start();
}

double ORingGauge::arcPixels() const { return std::numbers::pi * size_; }

QRect ORingGauge::damage() const {
    if (spinning_ || drawnSpinner_ || !std::isfinite(drawn_)) return rect();
    const auto end = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const double now = end(shown_.value(OFrameClock::now()));
    if (now == end(drawn_) && !shown_.animating(OFrameClock::now())) return {};
    // The arc changes between its end as drawn and where it is going (a frame may be drawn a
    // little later than asked for); the effect adds the glow's reach around what is damaged.
    const double lo = std::min({now, end(drawn_), end(shown_.target())});
    const double hi = std::max({now, end(drawn_), end(shown_.target())});
    const QRectF sq = ORingPaint::square(QRectF(0, 0, size_, size_));
    const QRectF arc = OPaint::arc(sq, -0.25 + lo, -0.25 + hi).boundingRect();
    const double reach = lineWidth_ / 2 + 2;
    return arc.adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

double ORingGauge::overflow() const { return lineWidth_ / 2 + 24; }

void ORingGauge::setSpinning(bool spinning) {
    if (spinning == spinning_) return;
    spinning_ = spinning;
    restartSpin();
}

void ORingGauge::restartSpin() {
    spinStart_.reset();
    if (spinning_ && !OMotion::reduceMotion()) spinStart_ = OFrameClock::now();
    ticker_->kick();
}

bool ORingGauge::animating() const { return (spinning_ && spinStart_) || shown_.animating(OFrameClock::now()); }

void ORingGauge::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restartSpin();
}

QSize ORingGauge::sizeHint() const { return size(); }

void ORingGauge::resizeEvent(QResizeEvent*) {
    if (!center_) return;
    const int inset = static_cast<int>(std::lround(lineWidth_ + 16));
    center_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void ORingGauge::paint(QPainter& p, const QRectF& rect, const Frame& f, const QList<QColor>& colors, double lw, bool dark) {
    paintBase(p, rect, colors, lw, dark);
    paintFrame(p, rect, f, colors, lw, dark);
}

void ORingGauge::paintBase(QPainter& p, const QRectF& rect, const QList<QColor>& colors, double lw, bool dark) {
    if (colors.isEmpty()) return;
    const QRectF sq = ORingPaint::square(rect);
    const double size = sq.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    ORingPaint::track(p, sq, lw, OColor::surfaceAlt.resolve(dark));

    // Translucent gradients go through the inline fills: drawn straight, Qt would share each
    // out to its painting threads.
    QPainterPath ring;
    ring.addEllipse(sq);
    p.setOpacity(dark ? 0.12 : 0.22);
    OPaint::strokePathInline(p, ring, QPen(QBrush(ORingPaint::closing(sq, colors)), lw));
    p.setOpacity(1);

    const QRectF inner = sq.adjusted(lw, lw, -lw, -lw);
    if (inner.width() > 0) {
        QRadialGradient glow(sq.center(), size / 2);
        glow.setColorAt(0, OPaint::withAlpha(colors.front(), 0.16));
        glow.setColorAt(1, OPaint::withAlpha(colors.front(), 0));
        QPainterPath disc;
        disc.addEllipse(inner);
        OPaint::fillPathInline(p, disc, glow);
    }
    p.restore();
}

void ORingGauge::paintFrame(QPainter& p, const QRectF& rect, const Frame& f, const QList<QColor>& colors, double lw, bool dark) {
    (void)dark;
    if (colors.isEmpty()) return;
    const QRectF sq = ORingPaint::square(rect);
    const double size = sq.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (f.progress > progressThreshold) {
        const double end = std::min(f.progress, 1.0);
        const QPainterPath arcPath = OPaint::arc(sq, -0.25, -0.25 + end);
        // The glow is blurred once for each drawn end and size (one channel), then kept.
        OPaint::drawShadowOf(
            p, arcPath.boundingRect().adjusted(-lw / 2, -lw / 2, lw / 2, lw / 2),
            [&arcPath, lw](QPainter& mp) {
                const QPen pen(Qt::black, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                if (!OStrokeRaster::strokePath(mp, arcPath, pen)) mp.strokePath(arcPath, pen);
            },
            oGlow(colors.front(), glowRadius, 0.28), QStringLiteral("ring:%1:%2:%3").arg(size).arg(lw).arg(end, 0, 'g', 17));
        OPaint::strokeArc(p, sq, -0.25, -0.25 + end, lw, ORingPaint::closing(sq, colors, -0.25));
    }

    if (f.spinner) {
        // The blurred arc is drawn once at rest and turned as a whole.
        const QColor c = OPaint::withAlpha(colors.back(), 0.85);
        const int side = static_cast<int>(std::ceil(size + lw)) + 2;
        const QString key = QStringLiteral("spin:%1:%2:%3").arg(side).arg(lw).arg(c.rgba());
        const QImage blurred = OBlur::cached(key, 3, [&] {
            QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            const double o = (side - size) / 2;
            OPaint::strokeArc(ip, QRectF(o, o, size, size), 0, spinnerSpan, lw, c);
            ip.end();
            return img;
        });
        p.save();
        p.translate(sq.center());
        p.rotate(f.spinTurn * 360.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QPointF(-blurred.width() / 2.0, -blurred.height() / 2.0), blurred);
        p.restore();
    }
    p.restore();
}

void ORingGauge::paintEvent(QPaintEvent*) {}

void ORingGauge::paintGauge(QPainter& p) {
    const bool dark = OAppearance::isDark(this);
    const double now = OFrameClock::now();
    Frame f;
    f.progress = shown_.value(now);
    f.spinner = spinning_;
    drawn_ = f.progress;
    drawnSpinner_ = f.spinner;
    if (spinning_ && spinStart_) f.spinTurn = std::fmod(std::max(0.0, now - *spinStart_) / spinPeriod, 1.0);
    const ODynColors colors = followsTheme_ ? OColor::orGradient(OColor::brandGradientColors()) : colors_;
    const QList<QColor> resolved = oResolve(colors, dark);
    const QRectF rect(0, 0, size_, size_);
    // What depends only on the size, colours and appearance is drawn once into an image and
    // laid under each frame.
    const qreal dpr = OPaint::targetRatio(p);
    const double m = std::ceil((lineWidth_ / 2 + 2) * dpr) / dpr; // whole device pixels: the image lies on the grid
    const int side = static_cast<int>(std::ceil(size_ * dpr + 2 * m * dpr));
    const QSize px(side, side);
    if (base_.size() != px || base_.devicePixelRatio() != dpr || baseDark_ != dark || baseColors_ != resolved) {
        base_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        base_.setDevicePixelRatio(dpr);
        base_.fill(Qt::transparent);
        QPainter bp(&base_);
        bp.translate(m, m);
        paintBase(bp, rect, resolved, lineWidth_, dark);
        baseDark_ = dark;
        baseColors_ = resolved;
    }
    p.drawImage(QPointF(-m, -m), base_);
    paintFrame(p, rect, f, resolved, lineWidth_, dark);
}

} // namespace ovra
