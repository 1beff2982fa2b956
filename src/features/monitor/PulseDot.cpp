#include "features/monitor/PulseDot.h"

#include "design/controls/AppBackground.h"
#include "design/controls/OCheckbox.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/motion/OMotionChanges.h"
#include "design/paint/OPaint.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "features/monitor/ChartFrames.h"
#include "features/monitor/WindowImage.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ovra {

PulseDot::PulseDot(ODynColor color, double size, QWidget* parent) : QWidget(parent), color_(color), size_(size) {
    // Room for the ring at its widest (2.6 times the dot).
    const int side = static_cast<int>(std::ceil(size * 2.6 + 4));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &PulseDot::step);
    connect(&ChartFrames::instance(), &ChartFrames::scheduled, this, &PulseDot::chartFrame);
    connect(&OMotionChanges::instance(), &OMotionChanges::reduceMotionChanged, this, &PulseDot::followMotion);
}

int PulseDot::foldMs() { return ChartFrames::intervalMs() / 2; }

bool PulseDot::leftToChartFrames(int dueMs, std::optional<int> chartsMs) { return chartsMs && *chartsMs <= dueMs + foldMs(); }

namespace {
constexpr double fadedEased = 1 - 0.03 / 0.55; // ring opacity 0.03
// Each step moves the ring by the first step's distance divided by its opacity at the step's
// start (the opacity falls as 1 - eased), so distance times opacity stays the same.
constexpr std::array<double, PulseDot::ringFrames> ringEased = [] {
    std::array<double, PulseDot::ringFrames> out{};
    double e = 0;
    for (double& v : out) {
        v = e;
        e += PulseDot::easedStep / (1 - e);
    }
    return out;
}();
static_assert(ringEased.back() < fadedEased && ringEased.back() + PulseDot::easedStep / (1 - ringEased.back()) >= fadedEased,
              "ringFrames is the number of steps before the ring has faded");
double eased(double phase) { return OAnimation::easeOut(1).value(phase); }
} // namespace

double PulseDot::frameEased(int k) {
    if (k >= ringFrames) return fadedEased;
    return ringEased[static_cast<std::size_t>(std::max(k, 0))];
}

double PulseDot::drawnEased(int k) {
    if (k >= ringFrames) return fadedEased;
    k = std::max(k, 0);
    return (frameEased(k) + frameEased(k + 1)) / 2;
}

double PulseDot::frameStart(int k) {
    k = std::clamp(k, 0, ringFrames);
    static const std::array<double, ringFrames + 1> starts = [] {
        std::array<double, ringFrames + 1> out{};
        for (int i = 0; i <= ringFrames; ++i) {
            // The eased value rises steadily: its inverse by halving.
            double lo = 0, hi = 1;
            for (int n = 0; n < 50; ++n) {
                const double mid = (lo + hi) / 2;
                (eased(mid) < frameEased(i) ? lo : hi) = mid;
            }
            out[static_cast<std::size_t>(i)] = hi;
        }
        return out;
    }();
    return starts[static_cast<std::size_t>(k)];
}

int PulseDot::frameAt(double phase) {
    if (!(phase >= 0)) return 0;
    if (phase >= 1) return ringFrames;
    int k = 0;
    while (k < ringFrames && phase >= frameStart(k + 1)) ++k;
    return k;
}

bool PulseDot::ringShows(double phase) { return frameAt(phase) < ringFrames; }

int PulseDot::nextFrameMs(double phase) {
    if (!(phase >= 0 && phase < 1)) return static_cast<int>(std::ceil(frameStart(1) * OLiveDot::period * 1000));
    const int k = frameAt(phase);
    const double next = k < ringFrames ? frameStart(k + 1) : 1.0;
    // Rounded up, so the frame found on waking is the next one.
    return std::max(1, static_cast<int>(std::ceil((next - phase) * OLiveDot::period * 1000)) + 1);
}

QRectF PulseDot::frameRect(int k, QPointF centre, double size) {
    // The ring's radius and half its pen, with a pixel of antialiasing on each side.
    const double r = k < ringFrames ? size / 2 * OLiveDot::ringScaleAt(drawnEased(k)) + 0.75 + 1 : size / 2 + 1;
    return {centre.x() - r, centre.y() - r, 2 * r, 2 * r};
}

double PulseDot::phaseNow(int aheadMs) const {
    return std::fmod(std::max(0.0, OFrameClock::now() + aheadMs / 1000.0 - start_) / OLiveDot::period, 1.0);
}

void PulseDot::step() {
    // Covered by other windows or minimised: nothing is drawn, and the timer only looks once a
    // second whether the window is back.
    if (const QWindow* handle = window()->windowHandle(); handle && !handle->isExposed()) {
        timer_->start(idleMs);
        return;
    }
    const double phase = phaseNow();
    // Painted now, on the timer's own wake-up, rather than through a posted update request.
    if (const QRect dirty = showFrame(frameAt(phase)); !dirty.isEmpty()) repaint(dirty);
    arm(nextFrameMs(phase));
}

void PulseDot::chartFrame() {
    if (!pulsing()) return; // hidden, or still with reduce motion on
    if (const QWindow* handle = window()->windowHandle(); handle && !handle->isExposed()) {
        // Covered: the dot's own timer looks when the window is back.
        if (riding_) {
            riding_ = false;
            timer_->start(idleMs);
        }
        return;
    }
    // The frame that begins within half the charts' interval is shown with this one; a later
    // one with their next.
    const double phase = phaseNow(foldMs());
    // Through the update request the charts' frame posted: one repaint for both.
    if (const QRect dirty = showFrame(frameAt(phase)); !dirty.isEmpty()) update(dirty);
    arm(nextFrameMs(phase) + foldMs());
}

QRect PulseDot::showFrame(int k) {
    if (k == shownFrame_) return {};
    const QPointF centre = QRectF(rect()).center();
    QRectF dirty = frameRect(k, centre, size_);
    if (shownFrame_ >= 0) dirty |= frameRect(shownFrame_, centre, size_);
    shownFrame_ = k;
    return dirty.toAlignedRect();
}

void PulseDot::arm(int dueMs) {
    const ChartFrames& frames = ChartFrames::instance();
    riding_ = leftToChartFrames(dueMs, frames.running() ? std::optional<int>(frames.nextWakeMs()) : std::nullopt);
    if (riding_)
        timer_->stop();
    else
        timer_->start(dueMs);
}

bool PulseDot::pulsing() const { return riding_ || timer_->isActive(); }

void PulseDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    canvas_ = AppBackground::canvasBeneath(this);
    setAttribute(Qt::WA_OpaquePaintEvent, !canvas_.isNull());
    start_ = OFrameClock::now();
    shownFrame_ = -1;
    if (!OMotion::reduceMotion()) timer_->start(0);
}

void PulseDot::followMotion(bool reduce) {
    if (!isVisible()) return; // shown again, it looks at the preference then
    if (reduce) {
        // The dot alone, still, from now: no more frames of the ring.
        timer_->stop();
        riding_ = false;
        if (const QRect dirty = showFrame(ringFrames); !dirty.isEmpty()) update(dirty);
    } else if (!pulsing()) {
        start_ = OFrameClock::now();
        shownFrame_ = -1;
        timer_->start(0);
    }
}

void PulseDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
    riding_ = false;
}

const QImage& PulseDot::frame(int k, bool dark, qreal dpr) {
    FramesFor now{dark, dpr, size(), {}, {}};
    if (canvas_) {
        now.onCanvas = QRect(mapTo(canvas_, QPoint(0, 0)), canvas_->size());
        now.glows = {OColor::ring(2).resolve(dark).rgba(), OColor::ring(0).resolve(dark).rgba()};
    }
    if (frames_.empty() || !(framesFor_ == now)) {
        frames_.assign(ringFrames + 1, QImage());
        framesFor_ = now;
    }
    const auto i = static_cast<std::size_t>(std::clamp(k, 0, ringFrames));
    QImage& img = frames_[i];
    if (!img.isNull()) return img;
    img = QImage(size() * dpr, canvas_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    const QColor c = color_.resolve(dark);
    QPainter p(&img);
    if (canvas_) {
        // The part of the canvas the dot covers, drawn as its owner draws the whole.
        p.translate(-now.onCanvas.topLeft());
        AppBackground::paint(p, QRectF(QPointF(0, 0), QSizeF(now.onCanvas.size())), dark);
        p.resetTransform();
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (k < ringFrames) {
        const double e = drawnEased(k);
        const double r = size_ / 2 * OLiveDot::ringScaleAt(e);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(OPaint::withAlpha(c, c.alphaF() * OLiveDot::ringOpacityAt(e)), 1.5));
        p.drawEllipse(centre, r, r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, size_ / 2, size_ / 2);
    return img;
}

void PulseDot::paintEvent(QPaintEvent* event) {
    const bool dark = OAppearance::isDark(this);
    const int k = pulsing() && shownFrame_ >= 0 ? shownFrame_ : ringFrames;
    if (canvas_ && copyIntoWindow(event->region(), k, dark)) return;
    QPainter p(this);
    p.drawImage(QPointF(0, 0), frame(k, dark, OPaint::targetRatio(p)));
}

bool PulseDot::copyIntoWindow(const QRegion& region, int k, bool dark) {
    // A pulse frame is a few hundred opaque pixels: copied into the image the window is being
    // painted into, without a painter, whose set-up costs more than the copy. Only while the
    // window paints itself (not a grab rendered elsewhere, no effect) at one pixel a device pixel.
    QPoint offset;
    QImage* target = windowImage(backingStore(), redirected(&offset), sharedPainter() || graphicsEffect());
    if (!target) return false;
    const QImage& f = frame(k, dark, 1);
    if (f.format() != QImage::Format_RGB32 || f.size() != size()) return false;
    // Where this widget's painter would draw: the redirection's offset taken back.
    const QPoint at = -offset;
    const QRect bounds = target->rect().translated(-at) & rect();
    for (const QRect& r : region) {
        const QRect c = r & bounds;
        for (int y = c.top(); y <= c.bottom(); ++y)
            std::memcpy(target->scanLine(y + at.y()) + 4 * (c.left() + at.x()), f.constScanLine(y) + 4 * c.left(),
                        4 * static_cast<std::size_t>(c.width()));
    }
    return true;
}

} // namespace ovra
