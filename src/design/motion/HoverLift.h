#pragma once

#include <QObject>

class QWidget;

namespace ovra {

class OHoverState;
class OShadowEffect;

// Raises a widget by `amount` points with a soft shadow under the pointer, on a 0.3 s spring,
// without moving its layout. Uses the widget's OShadowEffect (installs one when it has none).
class HoverLift : public QObject {
    Q_OBJECT
public:
    HoverLift(QWidget* widget, double amount);

    double amount() const { return amount_; }
    OHoverState* hover() const { return hover_; }

private:
    void apply(double h);

    OShadowEffect* effect_;
    double amount_;
    OHoverState* hover_;
};

HoverLift* hoverLift(QWidget* widget, double amount);

} // namespace ovra
