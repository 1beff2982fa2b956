#include "design/charts/ORingGauge.h"

#include "common/Format.h"
#include "design/motion/OFrameClock.h"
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
    if (center_) center_->setParent(this);
    // Strokes are centred on the frame's circle and the arc glows: both reach past the frame.
    setGraphicsEffect(new OOverflowEffect(this, lineWidth_ / 2 + 24, [this](QPainter& p) { paintGauge(p); }));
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
    shown_.animateTo(oFinite(progress), OFrameClock::now());
    ticker_->kick();
}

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
        // The arc moves with every value: its glow is blurred afresh (one channel), not looked
        // up in the shape cache, which it would only churn.
        OPaint::drawShadowOf(
            p, arcPath.boundingRect().adjusted(-lw / 2, -lw / 2, lw / 2, lw / 2),
            [&arcPath, lw](QPainter& mp) {
                const QPen pen(Qt::black, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                if (!OStrokeRaster::strokePath(mp, arcPath, pen)) mp.strokePath(arcPath, pen);
            },
            oGlow(colors.front(), 14, 0.28));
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
    if (spinning_ && spinStart_) f.spinTurn = std::fmod(std::max(0.0, now - *spinStart_) / spinPeriod, 1.0);
    const ODynColors colors = followsTheme_ ? OColor::orGradient(OColor::brandGradientColors()) : colors_;
    paint(p, QRectF(0, 0, size_, size_), f, oResolve(colors, dark), lineWidth_, dark);
}

} // namespace ovra
