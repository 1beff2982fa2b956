/*
 * Shows a snapshot that fades while it slides along `travel`, then deletes itself. The value runs
 * from 0 to 1; the ticker's activity test reports progress through frame() and, once the value
 * rests, queues finish(), which emits settled() and disposes of the widget.
 */
#include "design/motion/OGhost.h"

#include "design/motion/OFrameClock.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace ovra {

OGhost::OGhost(const QPixmap& snapshot, const QRect& geometry, const OAnimation& animation, QPointF travel, QWidget* parent)
    : QWidget(parent), snapshot_(snapshot), travel_(travel), value_(0, animation) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(geometry);
    value_.setTarget(1, OFrameClock::now());
    ticker_ = new OTicker(this, [this] {
        if (done_) return false;
        const bool moving = value_.animating(OFrameClock::now());
        emit frame(moving ? progress() : 1.0);
        if (!moving) {
            // Not from inside the ticker's own call: the ticker belongs to this widget.
            QMetaObject::invokeMethod(this, &OGhost::finish, Qt::QueuedConnection);
        }
        return moving;
    });
    raise();
    // The ticker has to exist by now, since the Show event gives it its first kick.
    show();
}

double OGhost::progress() const { return done_ ? 1.0 : value_.value(OFrameClock::now()); }

void OGhost::finish() {
    // More than one activity test may have queued this call before the first runs.
    if (done_) return;
    done_ = true;
    emit settled();
    hide();
    deleteLater();
}

void OGhost::paintEvent(QPaintEvent*) {
    if (done_) return;
    const double p = progress();
    // Progress outside 0 to 1 would give an invalid opacity, hence the clamp; at p = 0.25 opacity
    // is 0.75 with a quarter of the travel covered.
    const double opacity = std::clamp(1.0 - p, 0.0, 1.0);
    if (opacity <= 0) return;
    QPainter painter(this);
    painter.setOpacity(opacity);
    painter.translate(travel_ * p);
    painter.drawPixmap(0, 0, snapshot_);
}

} // namespace ovra
