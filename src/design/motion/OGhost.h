#pragma once

#include "design/motion/OMotion.h"

#include <QPixmap>
#include <QPointF>
#include <QWidget>

namespace ovra {

class OTicker;

// A snapshot of a view that has just been removed, drawn where the view was while it fades out
// and moves by `travel` along an animation; it deletes itself once settled. It takes no input
// and ticks only while it moves. GUI thread only.
class OGhost : public QWidget {
    Q_OBJECT
public:
    OGhost(const QPixmap& snapshot, const QRect& geometry, const OAnimation& animation, QPointF travel, QWidget* parent);

    // How far the removal has come: 0 at the start, 1 when settled (a spring may overshoot).
    double progress() const;
    bool done() const { return done_; }
    OTicker* ticker() const { return ticker_; }

signals:
    // Every frame, for views that move with the removal (the space it leaves closing).
    void frame(double progress);
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    QPixmap snapshot_;
    QPointF travel_;
    OAnimatedValue value_;
    OTicker* ticker_;
    bool done_ = false;
};

} // namespace ovra
