#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QPixmap>
#include <QWidget>

#include <numbers>
#include <optional>

namespace ovra {

class OTicker;

// The large scan indicator: a ring with a turning comet, an optional progress arc and the amount
// found in the centre. A still form replaces the motion when reduce motion is on.
class OScanOrb : public QWidget {
    Q_OBJECT
public:
    // An empty colour list takes the current theme's ring colours.
    OScanOrb(QString value, QString label, ODynColors colors, double size, std::optional<double> progress,
             QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setLabel(const QString& label);
    void setProgress(std::optional<double> progress);
    const ODynColors& colors() const { return colors_; }

    static double lineWidth(double size) { return size * 0.028; }
    // The font size that fits a line `naturalWidth` wide at `size` into `available`: `size`
    // when it fits, else shrunk in proportion, never below `minimum` (whole pixels, rounded down).
    static int fittedPixelSize(int size, double naturalWidth, double available, int minimum);
    static QGradientStops cometStops(const QColor& c0, const QColor& c1, const QColor& c2);
    // Turn (degrees) and breath (0...1) at reference time t.
    static double rotation(double t) { return 58.0 * t; }
    // How fast the comet's head travels along a ring of that size (pixels a second): the
    // fastest thing the turning orb draws.
    static double turnSpeed(double size) { return 58.0 / 360.0 * std::numbers::pi * size; }
    static double breath(double t);

    struct Frame {
        double t = 0;
        bool still = false;
        std::optional<double> progress; // the arc's end as drawn
    };
    // The rings that stay still while the orb turns, drawn once per size, scale and colour.
    struct TrackCache {
        QPixmap image;
        QString key;
    };
    static void paint(QPainter& p, double size, const Frame& f, const QList<QColor>& colors, bool dark,
                      TrackCache* tracks = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintOrb(QPainter& p);
    void updateAccessibility();

    QString value_;
    QString label_;
    ODynColors colors_;
    double size_;
    std::optional<double> progress_;
    OAnimatedValue shown_;
    OTicker* ticker_;
    TrackCache tracks_;
    // The figure's font size fitted to the ring, kept for the figure, font and size it was fitted for.
    struct FittedValue {
        QString value;
        QString fontKey;
        double size = -1;
        int pixelSize = 0;
    } fitted_;
};

} // namespace ovra
