/*
 * Enter and leave events on the widget set a target of 1 or 0 for one animated value, which
 * setHovered() reports at once and the ticker's callback reports again on later frames.
 */
#include "design/motion/OHoverState.h"

#include "design/motion/OFrameClock.h"

#include <QEvent>
#include <QWidget>

namespace ovra {

OHoverState::OHoverState(QWidget* widget, OAnimation spring, std::function<void(double)> onFrame)
    : QObject(widget), widget_(widget), value_(0, spring), onFrame_(std::move(onFrame)) {
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
    ticker_ = new OTicker(widget, [this] {
        const bool moving = value_.animating(OFrameClock::now());
        if (onFrame_) onFrame_(amount());
        return moving;
    });
}

double OHoverState::amount() const { return value_.value(OFrameClock::now()); }

void OHoverState::setHovered(bool on) {
    hovered_ = on;
    value_.setTarget(on ? 1.0 : 0.0, OFrameClock::now());
    if (onFrame_) onFrame_(amount());
    ticker_->kick();
}

bool OHoverState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        if (event->type() == QEvent::Enter)
            setHovered(true);
        else if (event->type() == QEvent::Leave)
            setHovered(false);
    }
    // This filter consumes nothing, so the widget still handles its own enter and leave events.
    return false;
}

} // namespace ovra
