#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <optional>

namespace ovra {

class OTicker;

// The circular progress gauge: track, tint ring, inner glow, a gradient arc growing clockwise
// from 12 o'clock, an optional turning spinner arc, and a centre widget. GUI thread only.
class ORingGauge : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double size = 100; // outer diameter
        double lineWidth = 10;
        bool spinning = false;                           // a turning spinner arc over the progress
        std::optional<QString> a11yLabel = std::nullopt; // the accessible name; empty when none
    };

    // An empty colour list takes the current theme's gradient (read now, not when drawn).
    ORingGauge(double progress, ODynColors colors, Options options, QWidget* center = nullptr, QWidget* parent = nullptr);

    void setProgress(double progress); // eases over 0.5 s; jumps with reduce motion on
    void setSpinning(bool spinning);
    double progress() const { return progress_; }
    bool spinning() const { return spinning_; }
    const ODynColors& colors() const { return colors_; }
    double lineWidth() const { return lineWidth_; }
    QWidget* center() const { return center_; }
    // Whether the spinner arc is turning (it stands still with reduce motion on).
    bool spinTurning() const { return spinStart_.has_value(); }

    static constexpr double progressThreshold = 0.004;
    static constexpr double glowRadius = 14;
    static constexpr double spinnerSpan = 0.16;
    static constexpr double spinPeriod = 1.1;
    // N of the "N%" accessibility value: clamped to 0...1 (NaN as 0), rounded half away from zero.
    static long long percent(double progress);
    static QString percentText(double progress);

    struct Frame {
        double progress = 0; // the arc's end as drawn (before clamping)
        bool spinner = false;
        double spinTurn = 0; // clockwise turns of the spinner arc from its resting angle
    };
    static void paint(QPainter& p, const QRectF& rect, const Frame& f, const QList<QColor>& colors, double lineWidth, bool dark);
    // paint() in two layers, for callers that keep the first in an image: what depends only on
    // the size, colours and appearance (track, tinted ring, inner glow), then the rest.
    static void paintBase(QPainter& p, const QRectF& rect, const QList<QColor>& colors, double lineWidth, bool dark);
    static void paintFrame(QPainter& p, const QRectF& rect, const Frame& f, const QList<QColor>& colors, double lineWidth,
                           bool dark);

    QSize sizeHint() const override;
    // What the next frame repaints: the part that changed since the last frame drawn (empty:
    // none), the glow around it added by the widget's effect.
    QRect damage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

protected:
    // The spinner takes the current theme's gradient each time it is drawn.
    void setFollowsThemeGradient(bool on) { followsTheme_ = on; }

private:
    void restartSpin();
    void paintGauge(QPainter& p);
    bool animating() const;
    double arcPixels() const; // the ring's length: how far the arc's end moves per unit
    double overflow() const;  // how far the drawing reaches past the frame

    double progress_;
    bool spinning_;
    ODynColors colors_;
    double lineWidth_;
    double size_;
    QPointer<QWidget> center_;
    OAnimatedValue shown_;
    double drawn_ = std::numeric_limits<double>::quiet_NaN(); // the arc's end as last drawn
    bool drawnSpinner_ = false;
    QImage base_; // paintBase() at the last size, colours and appearance
    bool baseDark_ = false;
    QList<QColor> baseColors_;
    std::optional<double> spinStart_;
    bool followsTheme_ = false;
    OTicker* ticker_;
};

} // namespace ovra
