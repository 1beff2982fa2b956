#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <numbers>

namespace ovra {

class OTicker;

// A 270-degree dial of one speed in MB/s: track, faint gradient preview, a glowing value arc,
// nine ticks and the number, unit and caption in the centre.
class OSpeedGauge : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double size = 160;  // the dial's side
        bool active = true; // drawn at full strength; an inactive dial is faded
    };

    OSpeedGauge(double value, double maxValue, QString label, ODynColors colors, Options options, QWidget* parent = nullptr);

    void setValue(double value); // the arc's end moves linearly over 0.15 s (at once with reduce motion)
    void setActive(bool active); // fades over 0.2 s in any case
    double maxValue() const { return max_; }

    static constexpr double sweep = 0.75;
    // value / maxValue clamped to 0...1; NaN counts as 0.
    static double fraction(double value, double maxValue);
    // A speed in MB/s as a figure and its unit, the one rule of every speed text: whole MB/s
    // ("%.0f") while that is below 1000, else GB/s (÷ 1024) with two decimals; "0" MB/s below 1
    // or NaN.
    struct Reading {
        QString number, unit;
    };
    static Reading reading(double mbps);
    // The centre figure: reading(value).number.
    static QString numberText(double value);
    // "<figure> <unit>".
    static QString accessibilityValue(double value);
    double opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double arcPixels() const; // how far the arc's end moves per unit of the fraction
    void paintGauge(QPainter& p);

    double value_;
    double max_;
    QString label_;
    ODynColors colors_;
    double size_;
    bool active_;
    OAnimatedValue shown_;
    OAnimatedValue activeAmount_;
    OTicker* ticker_;
};

// An endless comet-shaped spinner, turning 220 degrees a second in step with wall-clock time;
// still with reduce motion on. Hidden from assistive technology.
class OCometSpinner : public QWidget {
    Q_OBJECT
public:
    OCometSpinner(double size, ODynColors colors, QWidget* parent = nullptr);

    static QGradientStops comet(const QList<QColor>& colors);
    static double angle(double referenceSeconds) { return std::fmod(220.0 * referenceSeconds, 360.0); }
    // How fast the comet's outer edge travels on a spinner of that size (pixels a second).
    static double turnSpeed(double size) { return 220.0 / 360.0 * std::numbers::pi * size; }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    ODynColors colors_;
    OTicker* ticker_;
};

} // namespace ovra
