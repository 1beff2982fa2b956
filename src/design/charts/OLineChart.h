#pragma once

#include "design/charts/StreamLine.h"
#include "design/tokens/ODynColor.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace ovra {

class OTicker;

// The smoothed chart of a series of fractions with area fill, newest-value marker, grid and a
// hover read-out. Series longer than the chart is wide are decimated per pixel column.
class OLineChart : public QWidget {
    Q_OBJECT
public:
    using HoverLabel = std::function<QString(int)>;

    struct Options {
        bool fill = false; // area under the line
        bool dot = false;  // marker on the newest value
        bool grid = false;
        double lineWidth = 2;
    };

    // An empty colour list takes the current theme's gradient; no hover label, no read-out.
    OLineChart(std::vector<double> values, ODynColors colors, Options options, HoverLabel hoverLabel = {},
               QWidget* parent = nullptr);

    // Morphs linearly over 0.95 s into the new series; at once with reduce motion on.
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }
    std::optional<double> hoverFraction() const { return hoverFraction_; }
    // Draws the morphs of `follower` (a chart drawn over this one, as its child) on this chart's
    // frames: one timer wakes for whichever of them has a frame due first, and each frame
    // repaints them together. A morph the follower begins together with this chart's steps on
    // the same grid. The follower's own timer stays idle. Either may be deleted first.
    void leadFrames(OLineChart* follower);
    // Frames asked of this chart's timer so far (those of its followers' morphs with them).
    long long frames() const;
    void setHoverFraction(std::optional<double> f);

    // Index of the sample the read-out snaps to for fraction f (half away from zero, clamped).
    static int hoverIndex(double f, int n);
    // Centre of the read-out label for point p in a chart of width w.
    static QPointF labelCentre(const QPointF& p, double w);

    static void paintChart(QPainter& p, const QSizeF& size, const std::vector<double>& values, const QList<QColor>& colors,
                           const Options& o, bool dark);
    // The line (with its area, shadow and dot as `o` asks; no grid) through points already laid
    // out in a chart of `size`, as paintChart draws a series that is not denser than the chart.
    static void paintPoints(QPainter& p, const QSizeF& size, const QList<QPointF>& pts, const QList<QColor>& colors,
                            const Options& o, bool dark);
    // The highest y (points) anything paintChart draws for these values (the grid aside) can
    // reach in a chart of `size` drawn at pixel ratio `dpr`, line, shadow, area and dot with
    // a pixel to spare: the rows above it keep what was under the chart. The size's height
    // with nothing to draw.
    static double inkTop(const QSizeF& size, const std::vector<double>& values, const Options& o, qreal dpr);
    // The same for paintPoints' drawing of `pts`.
    static double pointsInkTop(const QSizeF& size, const QList<QPointF>& pts, const Options& o, qreal dpr);
    // The lowest y the line, its shadow and the dot can reach, a pixel to spare: below it the
    // drawing is the area alone (or nothing), the same for any line above. With nothing to
    // draw 0, or with a fill 1e9 (no area: no row is the same as under a line); the size's
    // height for a dense series, which may reach anywhere.
    static double inkBottom(const QSizeF& size, const std::vector<double>& values, const Options& o, qreal dpr);
    static double pointsInkBottom(const QList<QPointF>& pts, const Options& o, qreal dpr);

    QSize sizeHint() const override { return {400, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<double> shownValues() const;
    // Whether the morph still runs (it ends at its duration).
    bool stillMorphing();
    // The frame-clock time the morph's next frame is due (ChartMorph's grid from its start).
    double nextFrameAt() const;
    static void paintDense(QPainter& p, const QSizeF& size, const std::vector<double>& values, const QList<QColor>& colors,
                           const Options& o, const QColor& last);
    void paintHover(QPainter& p, const QList<QColor>& colors, bool dark);

    std::vector<double> values_;
    AnimatableVector from_;
    double start_ = 0;
    double travel_ = 0; // how far the morph's furthest point moves (device pixels)
    bool morphing_ = false;
    ODynColors colors_;
    Options options_;
    HoverLabel hoverLabel_;
    std::optional<double> hoverFraction_;
    QImage cache_;
    bool cacheDark_ = false;
    OTicker* ticker_;
    QPointer<OLineChart> lead_;
    std::vector<QPointer<OLineChart>> followers_;
};

} // namespace ovra
