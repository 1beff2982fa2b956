#pragma once

#include "design/motion/OMotion.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace ovra {

class OTicker;

// Tracks pointer enter/leave on a widget and springs a 0...1 hover amount, calling back each
// frame while it moves. GUI thread only.
class OHoverState : public QObject {
    Q_OBJECT
public:
    OHoverState(QWidget* widget, OAnimation spring, std::function<void(double)> onFrame);

    bool hovered() const { return hovered_; }
    void setHovered(bool on);
    double amount() const; // the sprung amount now

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    bool hovered_ = false;
    OAnimatedValue value_;
    std::function<void(double)> onFrame_;
    OTicker* ticker_;
};

} // namespace ovra
