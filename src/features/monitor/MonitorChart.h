#pragma once
#include "design/charts/OLineChart.h"
#include "design/tokens/ODynColor.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ovra {

class OCard;

// A line chart of fractions with the chart kit's look, a cached image between updates and a
// hover read-out of the sample under the pointer. A new series morphs in over ChartMorph's
// 0.95 s, in frames of ChartFrames, while the chart is on screen; with reduce motion on, hidden
// or in a window that is not exposed, it shows at once.
class MonitorChart : public QWidget {
    Q_OBJECT
public:
    MonitorChart(ODynColors colors, OLineChart::Options options, QWidget* parent = nullptr);
    ~MonitorChart() override;
    void setValues(std::vector<double> values, std::function<QString(int)> hover = {});
    const std::vector<double>& values() const { return values_; }
    // The points drawn now (mid-morph: on the way from the last drawing to values(), where the
    // last frame had them).
    QList<QPointF> shownPoints() const;
    bool morphing() const { return morphing_; }
    // Whether frames are asked for: only while morphing on screen.
    bool framesScheduled() const;
    // The read-out shown for a pointer at fraction f of the width; empty with fewer than 2 values.
    QString hoverText(double f) const;
    void setHoverFraction(std::optional<double> f);
    // How many paints went straight into the window's image (for tests).
    int directPaints() const { return directPaints_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ChartFrames;
    // Whether the chart can be seen: shown, in a window the display shows (not minimised or
    // covered where the display says so). `top`: the chart's window where it is known already.
    bool onScreen(const QWidget* top = nullptr) const;
    // One frame of the morph: the chart drawn again where the morph has it now; false once the
    // morph has ended (or cannot be seen).
    bool frame();
    // When (OFrameClock) the morph's next frame is due.
    double nextFrameAt() const;
    void endMorph();
    // The highest row (points) the drawing of `pts` (mid-morph) or of values() reaches: above it
    // every drawing shows the surface and guides alone.
    // At pixel ratio `ratio`, or the widget's.
    double inkTop(const QList<QPointF>* pts, std::optional<qreal> ratio = std::nullopt) const;
    // The lowest row the line, its shadow or the dot reach: below it every drawing shows the
    // area alone (or nothing), the same whatever the line does above.
    double inkBottom(const QList<QPointF>* pts, std::optional<qreal> ratio = std::nullopt) const;
    // The line's options of this chart, as OLineChart takes them.
    OLineChart::Options lineOptions() const;
    // What a paint draws: mid-morph the points on their way (empty when settled: the series
    // itself), and the highest and lowest rows its ink reaches at pixel ratio `dpr` (inkTop,
    // inkBottom). Worked out once a paint.
    struct Drawing {
        QList<QPointF> pts;
        double top = 0;
        double bottom = 0;
    };
    Drawing drawing(qreal dpr) const;
    // The same for the points `pts` (empty or one: the series itself).
    Drawing drawingOf(QList<QPointF> pts, qreal dpr) const;
    // Asks for a repaint of the rows from the higher of the last drawing's top and `top` down
    // to the lower of its bottom and `bottom`.
    void updateRows(double top, double bottom);
    // The guides at pixel ratio dpr, drawn again when the size or appearance changed.
    void prepareGuides(const QList<QColor>& colors, bool dark, qreal dpr);
    // `under_`, `guideRows_` and `base_` from the card's surface rows in `format`, at pixel ratio 1.
    void prepareUnder(OCard& card, QImage::Format format);
    // The chart's `drawing` (at the layer's pixel ratio) drawn into `layer` (the chart's pixels,
    // premultiplied) from row `from` down, or
    // from the first row the drawing reaches where that is higher; returns that first row. The
    // rows above must hold what lies under the drawing (over the surface, or not) already; with
    // `layAbove` (over the surface) they are laid here.
    int compose(QImage& layer, const Drawing& drawing, int from, bool onSurface, bool layAbove, const QList<QColor>& colors,
                bool dark);
    // On its card, the chart written into the window's image at the chart's place, when
    // `region` is the whole chart or its rows from one down (above them the window holds the
    // surface and guides the last drawing left) and the window is painted at one pixel a device
    // pixel; false, touching nothing, where it cannot be.
    bool paintIntoWindow(const QRegion& region, const QList<QColor>& colors, bool dark);
    // The morph's points `elapsed` seconds into it.
    QList<QPointF> pointsAt(double elapsed) const;
    // The frame of the morph at framedAt_ among the frames drawn ahead (its index), drawing
    // them from it on first where they are not; -1 where this frame is drawn alone (the rows of
    // the morph unknown, no frame after this one, a frame late between those drawn).
    int aheadFrame(const QList<QColor>& colors, bool dark);

    std::vector<double> values_;
    // The morph: the points drawn when the new series came, for the size they were laid out in.
    QList<QPointF> from_;
    QList<QPointF> to_; // and the new series' points, laid out in that size
    QSize fromSize_;
    // The window the chart was in when the morph began. The chart stays in it while it morphs:
    // to move into another window the chart or one of its parents is given a new parent,
    // which hides the chart and so ends the morph (hideEvent).
    QPointer<QWidget> morphWindow_;
    double travel_ = 0;          // how far the furthest point moves in the morph (device pixels)
    double framedAt_ = 0;        // when the last frame was asked for (seconds into the morph)
    quint64 morphs_ = 0;         // morphs begun: which one the frames drawn ahead are of
    double morphTop_ = 0;        // the highest row any drawing of the morph reaches
    double morphBottom_ = 0;     // and the lowest row its line reaches
    double paintedTop_ = 0;      // the highest row the drawing painted last reaches
    double paintedBottom_ = 1e9; // and the lowest its line reaches (at first: unknown, all of it)
    double start_ = 0;
    bool morphing_ = false;
    ODynColors colors_;
    OLineChart::Options options_;
    std::function<QString(int)> hover_;
    std::optional<double> hoverFraction_;
    // The drawing between updates where a paint goes through a painter (a part of the chart,
    // the hover, a grab), redrawn into the same buffer when the values change; the guide lines
    // below it are drawn once per size and appearance.
    QImage cache_;
    QImage guides_;
    bool cacheValid_ = false;
    bool cacheDark_ = false;
    bool guidesDark_ = false;
    int drawnFrom_ = 0; // the cache's rows above this one hold the guides alone (or nothing)
    // On a card that paints its surface behind the chart, the cache holds the chart over the
    // guides over that surface, which the chart then copies: `under_` is the surface's colour
    // in each of the chart's rows (from the card's rows), `guideRows_` marks the rows the guides
    // reach, `base_` is the guides over the surface (what lies above the drawing).
    bool cacheOpaque_ = false;
    std::vector<std::uint32_t> under_;
    QImage base_;
    qint64 underKey_ = 0;
    int underTop_ = -1;
    std::vector<bool> guideRows_;
    // Painted straight into the window, the chart draws into a view of the window's rows (kept
    // while they stay, with its painter's set-up) and leaves the cache as it was.
    QImage window_;
    QImage windowRows_; // the same rows down to the last one a repaint of some rows asked for
    // A morph's frames are 50 ms apart, and on a machine whose cores run other work meanwhile
    // each one drawn alone starts with the processor's caches cold: drawn together, the first
    // warms them for the others, and each frame then is a copy of its rows. Rows [top, end) of
    // the chart (the rows its morph reaches) for each of the frames' times `at`, one after the
    // other in `pixels`; each frame's ink (top, bottom) beside it. Kept between morphs, dropped
    // when the chart hides.
    struct Ahead {
        std::vector<std::uint32_t> pixels;
        std::vector<double> at;
        std::vector<std::pair<double, double>> ink;
        int top = 0, end = 0;
        // What they were drawn for: the morph, the look and what lies under them.
        quint64 morph = 0;
        bool dark = false;
        QList<QColor> colors;
        qint64 under = 0, guides = 0;
        int underTop = -1;
        QSize size;
    } ahead_;
    QImage aheadLayer_; // the chart's rows down to `end`, each frame drawn there first
    // At most this much memory for them: a whole morph of a chart 700 pixels wide whose line
    // goes anywhere in its 46 rows (about 2.2 MiB), in two goes.
    static constexpr std::size_t aheadBytes = std::size_t{2} << 20;
    int directPaints_ = 0;
};

} // namespace ovra
