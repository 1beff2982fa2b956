/*
 * Draws a turning comet arc over two still rings, with a breathing glow behind them and a value
 * and label in the middle. The paint handler is empty: the overflow effect set in the constructor
 * calls the instance painter, which samples the clocks, runs the static ring painter and then lays
 * the text on top. Setters store their input, then either ask for a repaint or kick the ticker.
 * Reduced motion stops the ticker and selects a still form. Comet images, tracks and the fitted
 * text size are cached, since they would otherwise be rebuilt on every frame.
 */
#include "design/charts/OScanOrb.h"

#include "design/motion/OFrameClock.h"
#include "design/paint/OBlur.h"
#include "design/paint/OFinite.h"
#include "design/paint/OOverflowEffect.h"
#include "design/paint/OPaint.h"
#include "design/paint/ORingPaint.h"
#include "design/paint/OText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OAccessible.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "design/tokens/OUiText.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

// An index past the end takes the last colour, so index 2 of a two-colour list gives the second.
// The list must not be empty: the index would become -1.
QColor pick(const QList<QColor>& colors, qsizetype i) { return colors[std::min(i, colors.size() - 1)]; }

// The comet arc with its soft shadow, drawn at rest (from 3 o'clock) and cached per look.
QImage cometImage(double size, double lw, const QList<QColor>& colors, double shadowRadius, bool shadowOnly) {
    const QColor c0 = pick(colors, 0), c1 = pick(colors, 1), c2 = pick(colors, 2);
    // Half the stroke lies outside the circle and the blur spreads further, so the margin holds
    // both and the image edge cuts neither off.
    const int pad = OBlur::reach(shadowRadius) + static_cast<int>(std::ceil(lw));
    const int side = static_cast<int>(std::ceil(size)) + 2 * pad;
    const QString key = QStringLiteral("comet:%1:%2:%3:%4:%5:%6:%7")
                            .arg(size)
                            .arg(lw)
                            .arg(c0.rgba())
                            .arg(c1.rgba())
                            .arg(c2.rgba())
                            .arg(shadowRadius)
                            .arg(shadowOnly);
    // Shared by both variants, so the shadow has exactly the shape of the sharp arc.
    auto draw = [&] {
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF sq(pad, pad, size, size);
        OPaint::strokeArc(p, sq, 0.01, 0.72, lw, OPaint::conic(sq.center(), 0, OScanOrb::cometStops(c0, c1, c2)));
        return img;
    };
    if (!shadowOnly) return OBlur::cached(key, 0, draw);
    // The shadow: the arc's shape blurred, in c2 at full strength (opacity applied when drawn).
    QImage blurred = OBlur::cached(key, shadowRadius, [&] {
        QImage img = draw();
        QPainter p(&img);
        // SourceIn replaces the colour but keeps the alpha already drawn, so the shadow fades
        // along the tail just as the arc does.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), c2);
        return img;
    });
    return blurred;
}

// Moves the origin to the centre before rotating, so the image turns about its own middle.
// Positive degrees turn clockwise.
void drawTurned(QPainter& p, const QPointF& centre, double degrees, const QImage& img, double opacity = 1) {
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    // Multiplied, not replaced, so an opacity the painter already carries still counts.
    p.setOpacity(p.opacity() * opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(-img.width() / 2.0, -img.height() / 2.0), img);
    p.restore();
}

} // namespace

OScanOrb::OScanOrb(QString value, QString label, ODynColors colors, double size, std::optional<double> progress, QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      label_(std::move(label)),
      colors_(OColor::orRing(colors)),
      size_(std::clamp(oFinite(size), 0.0, 4096.0)),
      progress_(progress),
      shown_(progress ? oFinite(*progress) : 0.0, OMotion::gauge) {
    // Rounded up so that a fractional size still fits: 99.5 gives a 100 px widget, while the
    // drawing keeps 99.5.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OAccessible::describe(this, QAccessible::Animation);
    setAccessibleName(oUiText("正在扫描"));
    updateAccessibility();
    // The animated form follows the frame timeline for as long as it is visible.
    ticker_ = new OTicker(this, [] { return !OMotion::reduceMotion(); });
    // Paced by the turning alone; progress easing is sampled on the same frames.
    ticker_->paceLoop([this] { return turnSpeed(size_); });
    // Strokes are centred on the frame's circle, so half the width falls outside it and the
    // comet's shadow goes further. A line width of 10 gives a margin of 5 + 20 + 2 = 27.
    setGraphicsEffect(
        new OOverflowEffect(this, lineWidth(size_) / 2 + 2 * lineWidth(size_) + 2, [this](QPainter& p) { paintOrb(p); }));
}

void OScanOrb::updateAccessibility() { OAccessible::setValue(this, label_ + QLatin1Char(' ') + value_); }

// Asks for a repaint itself, because the ticker does not run with reduced motion on. The fitted
// text size needs no reset: painting compares the value it was measured for.
void OScanOrb::setValue(const QString& value) {
    value_ = value;
    updateAccessibility();
    update();
}

void OScanOrb::setLabel(const QString& label) {
    label_ = label;
    updateAccessibility();
    update();
}

// No progress hides the arc but leaves the eased value where it was, so a later figure eases on
// from there.
void OScanOrb::setProgress(std::optional<double> progress) {
    progress_ = progress;
    if (progress) shown_.setTarget(oFinite(*progress), OFrameClock::now());
    ticker_->kick();
}

double OScanOrb::breath(double t) { return 0.5 + 0.5 * std::sin(0.85 * t); }

// Transparent at the tail, full colour from 0.54. The last colour holds to 0.745, slightly beyond
// the arc's end at 0.72, so the head does not fade before its edge.
QGradientStops OScanOrb::cometStops(const QColor& c0, const QColor& c1, const QColor& c2) {
    return {{0.0, OPaint::withAlpha(c0, 0)},  {0.26, OPaint::withAlpha(c0, 0.22)}, {0.54, c1}, {0.72, c2}, {0.745, c2},
            {0.78, OPaint::withAlpha(c2, 0)}, {1.0, OPaint::withAlpha(c2, 0)}};
}

QSize OScanOrb::sizeHint() const { return size(); }

namespace {

// The two still rings of the turning orb: from the cache when the painter only moves, drawn
// into it first when the size, scale or colours changed.
void drawTracks(QPainter& p, const QRectF& sq, double lw, const QColor& base, const QColor& tint, OScanOrb::TrackCache* cache) {
    const QTransform& m = p.worldTransform();
    // A cached pixmap would be resampled under scaling or rotation, so the rings are then drawn
    // directly.
    if (!cache || m.type() > QTransform::TxTranslate) {
        ORingPaint::track(p, sq, lw, base);
        ORingPaint::track(p, sq, lw, tint);
        return;
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Rounded outwards to whole units, with a full line width around the circle where the stroke
    // needs half. Size 100 and width 5 give an area from -5 to 105, which is 220 pixels a side at
    // ratio 2.
    const QRectF area = QRectF(sq.adjusted(-lw, -lw, lw, lw).toAlignedRect());
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(lw)
                            .arg(dpr)
                            .arg(base.rgba())
                            .arg(tint.rgba());
    // The cache holds a single image, so a new key replaces the old one.
    if (cache->key != key || cache->image.isNull()) {
        QPixmap image((area.size() * dpr).toSize());
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter q(&image);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(-area.topLeft());
        ORingPaint::track(q, sq, lw, base);
        ORingPaint::track(q, sq, lw, tint);
        q.end();
        cache->image = image;
        cache->key = key;
    }
    p.drawPixmap(area.topLeft(), cache->image);
}

} // namespace

void OScanOrb::paint(QPainter& p, double size, const Frame& f, const QList<QColor>& colors, bool dark, TrackCache* tracks) {
    // Must come before the colour lookups below, which need at least one entry.
    if (colors.isEmpty()) return;
    const double lw = lineWidth(size);
    const QRectF sq(0, 0, size, size);
    const QPointF c = sq.center();
    const QColor c1 = pick(colors, 1), c2 = pick(colors, 2);
    // Repeating the first colour lets the gradient end where it began, so a full circle shows no
    // seam.
    QList<QColor> closing = colors;
    closing.push_back(colors.front());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (f.still) {
        ORingPaint::track(p, sq, lw, OColor::surfaceAlt.opacity(0.3).resolve(dark));
        QPainterPathStroker stroker;
        stroker.setWidth(lw);
        stroker.setCapStyle(Qt::RoundCap);
        if (f.progress) {
            // NaN is caught first because clamp would pass it through. The minimum keeps a short
            // arc visible at zero; 0.5 ends at 6 o'clock.
            const double end = std::isnan(*f.progress) ? 0.02 : std::clamp(*f.progress, 0.02, 1.0);
            const QPainterPath arc = OPaint::arc(sq, -0.25, -0.25 + end);
            OPaint::drawShadow(p, stroker.createStroke(arc), oGlow(c2, 1.3 * lw, 0.35));
            OPaint::strokeArc(p, sq, -0.25, -0.25 + end, lw, OPaint::conic(c, -0.25, OPaint::evenStops(closing)));
        } else {
            // The cached comet starts at 3 o'clock, so a quarter turn back puts its tail at 12.
            // The shadow goes first, to lie under the arc.
            drawTurned(p, c, -90, cometImage(size, lw, colors, 1.3 * lw, true), 0.35);
            drawTurned(p, c, -90, cometImage(size, lw, colors, 1.3 * lw, false));
        }
    } else {
        const double rot = rotation(f.t), b = breath(f.t);
        p.save();
        p.translate(c);
        // Scales between 0.95 and 1 about the centre, which the two translations keep in place.
        p.scale(0.95 + 0.05 * b, 0.95 + 0.05 * b);
        p.translate(-c);
        // The soft glow stands in for a blurred disc: its gradient already fades to nothing.
        QRadialGradient glow(c, size * 0.5 + 15);
        glow.setColorAt(0, OPaint::withAlpha(c1, 0.10 + 0.05 * b));
        // Holds the centre's strength out to 8% of the size before fading: for size 100 the stop
        // is 8 / 65, about 0.12.
        glow.setColorAt(0.08 * size / (size * 0.5 + 15), OPaint::withAlpha(c1, 0.10 + 0.05 * b));
        glow.setColorAt(1, OPaint::withAlpha(c1, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, size * 0.5 + 15, size * 0.5 + 15);
        // The breathing scale has to be undone here: with it in force the tracks would bypass
        // their cache and pulse too.
        p.restore();
        drawTracks(p, sq, lw, OColor::surfaceAlt.opacity(0.3).resolve(dark), OPaint::withAlpha(c1, 0.09), tracks);
        // NaN fails this comparison as well, so no arc is drawn for it.
        if (f.progress && *f.progress > 0.004) {
            const double end = std::min(*f.progress, 1.0);
            p.save();
            p.setOpacity(0.9);
            OPaint::strokeArc(p, sq, -0.25, -0.25 + end, lw, OPaint::conic(c, -0.25, OPaint::evenStops(closing)));
            p.restore();
        }
        const QRectF orbit = sq.adjusted(2.6 * lw, 2.6 * lw, -2.6 * lw, -2.6 * lw);
        // Turns against the comet at 0.6 of its speed: a rotation of 90 degrees gives -144
        // degrees, or -0.4 turns.
        const double orbitTurn = (-90 - 0.6 * rot) / 360.0;
        OPaint::strokeArc(p, orbit, 0.01 + orbitTurn, 0.30 + orbitTurn, 0.5 * lw, OPaint::withAlpha(c1, 0.16));
        // Only the opacity breathes, from 0.40 to 0.52; the cached image stays the same.
        drawTurned(p, c, rot - 90, cometImage(size, lw, colors, 1.6 * lw, true), 0.40 + 0.12 * b);
        drawTurned(p, c, rot - 90, cometImage(size, lw, colors, 1.6 * lw, false));
    }
    p.restore();
}

void OScanOrb::paintEvent(QPaintEvent*) {}

// One shrinking step, in proportion to the overflow: size 40 with width 200 and 150 available
// gives 30. Text that fits, or is already at the minimum, keeps its size.
int OScanOrb::fittedPixelSize(int size, double naturalWidth, double available, int minimum) {
    if (naturalWidth <= available || naturalWidth <= 0 || size <= minimum) return size;
    const int shrunk = static_cast<int>(std::floor(size * std::max(available, 0.0) / naturalWidth));
    // A step is at least one pixel, even if rounding would keep the size, and does not go below
    // the minimum.
    return std::clamp(std::min(shrunk, size - 1), minimum, size);
}

void OScanOrb::paintOrb(QPainter& p) {
    const bool dark = OAppearance::isDark(this);
    Frame f;
    f.t = OFrameClock::referenceNow();
    f.still = OMotion::reduceMotion();
    // The still form takes the target at once, since no ticker runs to ease it. The eased value is
    // read on the clock its target was set with, not the one that drives the turning.
    if (progress_) f.progress = f.still ? oFinite(*progress_) : shown_.value(OFrameClock::now());
    paint(p, size_, f, oResolve(colors_, dark), dark, &tracks_);
    const OTextStyle hero = oHeroNumber();
    QFont valueFont = hero.resolved();
    QFont labelFont = OFont::body.font();
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const double vh = OText::height(valueFont), lh = OText::height(labelFont);
    const double top = (size_ - (vh + 6 + lh)) / 2;
    // The orbit arc's inner edge lies 2.85 line widths in, so at mid-height the text clears it.
    const double inset = lineWidth(size_) * 3;
    // A figure wider than the ring's inside shrinks to fit, so its unit is never cut off.
    const double available = size_ - 2 * inset;
    // A font set in points reports a pixel size of -1, so its rounded point size is used instead.
    const int natural = valueFont.pixelSize() > 0 ? valueFont.pixelSize() : static_cast<int>(std::lround(valueFont.pointSizeF()));
    const QString fontKey = valueFont.key();
    if (fitted_.value != value_ || fitted_.fontKey != fontKey || fitted_.size != size_) {
        // Measured once per figure, not on every frame of the rings.
        QFont measured = valueFont;
        int px = natural;
        // Text width need not scale exactly with font size, so each step measures again, stopping
        // when the size settles or after four tries. Half the natural size is the floor.
        for (int tries = 0; tries < 4; ++tries) {
            const int next = fittedPixelSize(px, OText::width(value_, measured), available, natural / 2);
            if (next == px) break;
            px = next;
            measured.setPixelSize(px);
        }
        fitted_ = {value_, fontKey, size_, px};
    }
    if (fitted_.pixelSize != natural) valueFont.setPixelSize(fitted_.pixelSize);
    // A shrunken figure is centred in the height of the natural one, so the label below does not
    // move.
    OText::line(p, QRectF(inset, top + (vh - OText::height(valueFont)) / 2, available, OText::height(valueFont)), value_,
                valueFont, OColor::textPrimary.resolve(dark), Qt::AlignCenter);
    OText::line(p, QRectF(inset, top + vh + 6, size_ - 2 * inset, lh), label_, labelFont, OColor::textSecondary.resolve(dark),
                Qt::AlignCenter);
}

} // namespace ovra
