/*
 * Supplies the time animations are computed from and a per-widget timer that asks for repaints
 * while something moves. The clock is one mutex-guarded state for the process, and pinning it
 * freezes both time functions. A ticker is set going by kick(), start() or the widget's Show
 * event; a tick tests activity and visibility, repaints, and with a pacing sets the next wait
 * itself. Out of sight it stops the timer and relies on the widget's next paint event to set it
 * again.
 */
#include "design/motion/OFrameClock.h"

#include "design/motion/OMotion.h"
#include "design/motion/OPacing.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ovra {

namespace {

constexpr int displayFrameMs = static_cast<int>(OPacing::frame * 1000 + 0.5);

// The shortest wait between two frames of a paced ticker: a moving figure may take fewer frames
// where frames are dear, while a transition the user started (hover, press) keeps every display frame.
int frameMs() { return static_cast<int>(OPacing::frameInterval() * 1000 + 0.5); }

struct ClockState {
    std::mutex mutex;
    QElapsedTimer timer;
    std::optional<double> pinned;
    ClockState() { timer.start(); }
};

ClockState& clock() {
    // Time zero is the first use of the clock, not program start.
    static ClockState s;
    return s;
}

} // namespace

double OFrameClock::now() {
    auto& c = clock();
    std::lock_guard lock(c.mutex);
    if (c.pinned) return *c.pinned;
    return static_cast<double>(c.timer.nsecsElapsed()) / 1e9;
}

double OFrameClock::referenceNow() {
    {
        auto& c = clock();
        std::lock_guard lock(c.mutex);
        if (c.pinned) return *c.pinned;
    }
    // This is wall time, so unlike now() it can jump when the system clock is set.
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

void OFrameClock::pin(std::optional<double> seconds) {
    auto& c = clock();
    std::lock_guard lock(c.mutex);
    c.pinned = seconds;
}

bool OFrameClock::pinned() {
    auto& c = clock();
    std::lock_guard lock(c.mutex);
    return c.pinned.has_value();
}

OTicker::OTicker(QWidget* widget, std::function<bool()> active) : QObject(widget), widget_(widget), active_(std::move(active)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(displayFrameMs);
    connect(&timer_, &QTimer::timeout, this, &OTicker::tick);
    widget->installEventFilter(this);
}

// The value is held by reference, so it must stay alive as long as the ticker may call the test.
OTicker::OTicker(QWidget* widget, const OAnimatedValue& value)
    : OTicker(widget, [&value] { return value.animating(OFrameClock::now()); }) {}

void OTicker::paceBy(const OAnimatedValue& value, std::function<double()> pixelsPerUnit) {
    setPacing([this, &value, pixels = std::move(pixelsPerUnit)] {
        return OPacing::nextFrame(value, OFrameClock::now(), pixels(), widget_ ? widget_->devicePixelRatioF() : 1.0);
    });
}

void OTicker::paceLoop(std::function<double()> pixelsPerSecond) {
    setPacing([this, speed = std::move(pixelsPerSecond)] {
        return OFrameClock::now() + loopWait(speed() * (widget_ ? widget_->devicePixelRatioF() : 1.0));
    });
}

double OTicker::loopWait(double devicePixelsPerSecond) {
    const double v = std::abs(devicePixelsPerSecond);
    // The negated test catches NaN as well as zero. With a least move of half a pixel, 10 pixels a
    // second would give 0.05 s, which is then held within the bounds.
    if (!(v > 0) || std::isnan(v)) return OPacing::longestWait;
    return std::clamp(OPacing::leastMove / v, OPacing::frameInterval(), OPacing::longestWait);
}

bool OTicker::exposed() const {
    if (!widget_) return false;
    // The widget's rectangle as each parent up to the window clips it.
    QRect seen = widget_->rect();
    // Each step moves the rectangle into the parent's coordinates and clips it there: a child at y
    // = 300 in a parent 200 high is left with nothing. Siblings lying on top are not considered.
    for (const QWidget* w = widget_; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        seen = seen.translated(w->pos()) & w->parentWidget()->rect();
        if (seen.isEmpty()) return false;
    }
    return !seen.isEmpty();
}

void OTicker::repaint() {
    if (!widget_) return;
    if (!damage_) {
        ++frames_;
        widget_->update();
    } else if (const QRect r = damage_(); !r.isEmpty()) {
        ++frames_;
        widget_->update(r);
    }
}

void OTicker::kick() {
    if (!widget_) return;
    repaint();
    if (widget_->isVisible() && active_ && active_()) {
        // Without a pacing a running timer is left alone, since restarting it on frequent kicks
        // would keep pushing the next tick back; a pacing is asked afresh.
        if (!exposed())
            sleepUnseen();
        else if (pacing_ || !timer_.isActive())
            arm();
    } else {
        timer_.stop();
    }
}

void OTicker::start() {
    if (!widget_) return;
    if (!pacing_ || !widget_->isVisible() || !active_ || !active_()) {
        kick();
        return;
    }
    if (!exposed())
        sleepUnseen();
    else
        arm();
}

void OTicker::tick() {
    if (!widget_ || !widget_->isVisible() || !active_ || !active_()) {
        // The repaint after settling draws the end value.
        timer_.stop();
        repaint();
        return;
    }
    if (!exposed()) {
        sleepUnseen();
        return;
    }
    repaint();
    // An unpaced timer repeats on its own; a paced one needs a new wait for each frame.
    if (pacing_) arm();
}

void OTicker::sleepUnseen() {
    timer_.stop();
    awaitingPaint_ = true;
}

void OTicker::arm() {
    awaitingPaint_ = false;
    const int least = pacing_ ? frameMs() : displayFrameMs;
    int ms = least;
    if (pacing_) {
        // A due time already past gives a negative wait and is raised to `least`. Infinity and NaN
        // fall back to it as well, because casting them to int would be undefined.
        const double wait = (pacing_() - OFrameClock::now()) * 1000;
        // A microsecond's leeway: a frame due 16 ms on by the clock's arithmetic waits 16 ms, not 17.
        ms = std::isfinite(wait)
                 ? static_cast<int>(std::clamp(std::ceil(wait - 1e-3), static_cast<double>(least), OPacing::longestWait * 1000))
                 : least;
    }
    timer_.start(ms);
}

bool OTicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        if (event->type() == QEvent::Show) {
            kick();
        } else if (event->type() == QEvent::Hide) {
            timer_.stop();
        } else if (event->type() == QEvent::Paint && awaitingPaint_) {
            // Back in sight: the frames go on from where the clock has the animation now.
            awaitingPaint_ = false;
            arm();
        }
    }
    // Returning false lets the widget handle the event itself.
    return false;
}

} // namespace ovra
