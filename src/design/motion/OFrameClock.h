#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace ovra {

class OAnimatedValue;

// The time animations are computed from: seconds on a monotonic clock, or a pinned value so
// renders and tests draw a chosen frame.
class OFrameClock {
public:
    static double now();
    // Seconds since 2001-01-01 00:00 UTC (or the pinned value): motion that must stay in step
    // across views and rebuilds is a function of this.
    static double referenceNow();
    static void pin(std::optional<double> seconds);
    static bool pinned();
};

// Drives one widget's redraws: ticks at display rate only while some of the widget is on screen
// and its activity test says it is animating; hidden, scrolled or clipped out of sight, or
// settled, the timer stops (out of sight, the widget's next paint starts it again). GUI thread only.
class OTicker : public QObject {
    Q_OBJECT
public:
    OTicker(QWidget* widget, std::function<bool()> active);
    // Active while `value` (owned by the widget) moves.
    OTicker(QWidget* widget, const OAnimatedValue& value);

    // Called after a state change that may start an animation.
    void kick();
    // Called when a paced move has just begun from what is drawn: nothing moved yet, so the
    // first frame is the one the pacing has due, not one now. Without pacing, kick().
    void start();
    // Frames asked of the widget so far (repaints of all or part of it).
    long long frames() const { return frames_; }
    // One frame of the timer: a repaint, the next frame set or the timer stopped when settled.
    // Tests call it with a pinned clock instead of waiting for the timer.
    void tick();
    bool running() const { return timer_.isActive(); }
    // Paces an animation whose frames need not all be drawn at display rate: `nextFrameAt`
    // gives the frame-clock time its next frame is due, and the ticker sleeps until then (at
    // least a display frame, at most a second). Each kick starts from the first frame due.
    void setPacing(std::function<double()> nextFrameAt) { pacing_ = std::move(nextFrameAt); }
    // The pacing of a control that draws one moving value (OPacing::nextFrame): `pixelsPerUnit`
    // gives how far the drawing moves, in logical pixels, per unit of the value.
    void paceBy(const OAnimatedValue& value, std::function<double()> pixelsPerUnit);
    // The pacing of a looping animation whose fastest drawn point travels `pixelsPerSecond`
    // logical pixels a second: a frame each half device pixel of that travel, at most one a
    // frame interval; none while it stands still (zero).
    void paceLoop(std::function<double()> pixelsPerSecond);
    // The wait until the next frame of a loop moving `devicePixelsPerSecond` (seconds): half a
    // device pixel of travel, never less than a frame interval, never more than the longest wait.
    static double loopWait(double devicePixelsPerSecond);
    // What each frame repaints: the part of the widget that moved (empty: nothing), instead
    // of all of it.
    void setDamage(std::function<QRect()> damage) { damage_ = std::move(damage); }
    // The wait (ms) the timer was last set for.
    int nextWakeMs() const { return timer_.interval(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the timer for the next frame: a display frame on, or when the pacing has it due.
    void arm();
    // Whether any of the widget is on screen (not clipped away by a scrolled or smaller parent).
    bool exposed() const;
    // Out of sight though animating: no timer until the widget is painted again.
    void sleepUnseen();
    void repaint();

    QPointer<QWidget> widget_;
    std::function<bool()> active_;
    std::function<double()> pacing_;
    std::function<QRect()> damage_;
    QTimer timer_;
    long long frames_ = 0;
    // Stopped while out of sight though still animating: the widget's next paint restarts it.
    bool awaitingPaint_ = false;
};

} // namespace ovra
