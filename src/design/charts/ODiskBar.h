#pragma once

#include "design/motion/OMotion.h"

#include <QWidget>

namespace ovra {

class OTicker;

// A usage bar: a capsule track with a gradient fill that turns to warning and danger colours,
// and an optional caption under it.
class ODiskBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double height = 8; // of the bar, without the caption
    };

    ODiskBar(double usedFraction, QString label, Options options, QWidget* parent = nullptr);

    // Springs over 0.6 s whatever the reduce-motion setting, when the fill changes by at least
    // half a device pixel; smaller changes only recolour (and add up until they show).
    void setUsedFraction(double f);
    double usedFraction() const { return used_; }
    QString label() const { return label_; }

    // The fill's width: never narrower than the bar is tall.
    static double fillWidth(double usedFraction, double barWidth, double height);
    static void paintBar(QPainter& p, const QRectF& bar, double usedFraction, double fillFraction, bool dark);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double used_;
    QString label_;
    double height_;
    OAnimatedValue shown_;
    OTicker* ticker_;
};

// A full-width bar: title and subtitle at the leading side, a trailing widget at the far edge,
// on a translucent surface with a hairline along its top.
class OActionBar : public QWidget {
    Q_OBJECT
public:
    OActionBar(const QString& title, const QString& subtitle, QWidget* trailing = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ovra
