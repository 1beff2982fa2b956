#pragma once

#include "design/tokens/ODynColor.h"

#include <QWidget>

namespace ovra {

class OHoverState;
class OShadowEffect;

// A dashboard tile: mini ring beside a figure and a caption on a raised card; grows to 1.02 and
// glows in its first colour under the pointer. GUI thread only.
class OMetricCard : public QWidget {
    Q_OBJECT
public:
    OMetricCard(QString value, QString label, double fraction, ODynColors colors, QWidget* parent = nullptr);

    void setValue(const QString& value);
    const QString& value() const { return value_; }
    void setLabel(const QString& label);
    void setFraction(double fraction);
    const ODynColors& colors() const { return colors_; }
    OHoverState* hover() const { return hover_; }
    OShadowEffect* effect() const { return effect_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyHover(double h);

    QString value_;
    QString label_;
    double fraction_;
    ODynColors colors_;
    class OMiniRing* ring_;
    OShadowEffect* effect_;
    OHoverState* hover_;
};

} // namespace ovra
