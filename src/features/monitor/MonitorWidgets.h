#pragma once
// The painted pieces the monitor tabs are built from. Each takes plain card data and repaints
// only when it is given new data; the motion they have (the live dot's pulse, the charts' morph
// into a new series) runs only while it can be seen and not at all with reduce motion on.
// GUI thread only.
#include "design/OCard.h"
#include "design/ODynColor.h"
#include "design/OLineChart.h"
#include "features/monitor/MonitorCards.h"
#include "features/monitor/NetworkCards.h"

#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace ovra {

class FeatureLabel;

// The nearest drawable symbol for a symbol name the cards use.
std::string monitorSymbol(std::string_view name);

// An icon tile, the upper-cased title with tracking 0.6, then a stretch.
QWidget* monitorCardHeader(std::string_view symbol, const QString& title, const ODynColors& colors, QWidget* parent = nullptr);

// A card (padding 16) around a header and content 12 pt apart; its tab draws its raised shadow.
class MonitorCard : public OCard {
    Q_OBJECT
public:
    MonitorCard(std::string_view icon, const QString& title, const ODynColors& colors, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    QWidget* header() const { return header_; }

private:
    QVBoxLayout* body_;
    QWidget* header_;
};

// A card (padding 16) around a vertical stack with the given spacing; its tab draws the shadow.
QWidget* plainCard(QVBoxLayout*& body, int spacing, QWidget* parent = nullptr);

// A column of label-value rows painted in one widget.
class RowsView : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        stat,     // caption label, mono value (statRow, tempRow)
        info,     // caption label, emphasised value truncated in the middle (network rows)
        process,  // body name truncated in the middle, mono secondary value
        breakdown // a dot in the row colour, caption label, mono value
    };
    struct Row {
        QString label;
        QString value;
        ODynColor valueColor = {};
        ODynColor dot = {}; // breakdown rows and latency rows
        bool badge = false; // the value as a badge in valueColor
        bool latency = false;
        bool placeholder = false;
        int bars = -1;     // signal rows: lit bars of four
        bool note = false; // a lone tertiary caption
    };

    RowsView(Style style, int spacing, QWidget* parent = nullptr);
    friend bool operator==(const Row& a, const Row& b);
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static std::vector<Row> fromStats(const std::vector<StatRowData>& rows);
    static std::vector<Row> fromNet(const std::vector<NetRowData>& rows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double rowHeight() const;
    Style style_;
    int spacing_;
    std::vector<Row> rows_;
};

// The live badge's dot with its pulse ring, drawn inside its own square. The ring's growth and
// fade are both linear in the eased value of the pulse, so it is shown in steps of that value:
// a frame is shown exactly when the pulse reaches its step and draws the ring where the pulse
// has it halfway through the step, so the ring shown is never further from the pulse's own
// than half a step. The steps keep that distance alike: the ring's offset weighed by its
// opacity, 0.7 pixel of radius at full strength. So the steps are short early, where the ring
// is strong and moves fast, and long late, where it has mostly faded; none while it has faded
// (about the last fifth) or while the window is covered. Four repaints a pulse: on X each
// costs the program three wake-ups (the timer, and the display server's answer that the last
// frame was taken, to the program's two threads). Each frame is a copy of a drawing made
// once, and only the ring's own square is repainted. Still with reduce motion on. On the app's
// canvas (nothing painted between) the drawings hold the canvas beneath the dot and the dot is
// opaque: a frame repaints nothing else.
class PulseDot : public QWidget {
    Q_OBJECT
public:
    PulseDot(ODynColor color, double size, QWidget* parent = nullptr);
    static constexpr int idleMs = 1000; // while the window is covered or minimised
    // The first step of the eased value (later ones grow as the ring fades), and the drawn
    // frames of one pulse.
    static constexpr double easedStep = 0.25;
    static constexpr int ringFrames = 3;
    // The eased value at which frame k begins (ringFrames: where the ring has faded).
    static double frameEased(int k);
    // The eased value whose ring frame k draws: halfway through its step.
    static double drawnEased(int k);
    bool pulsing() const;
    // Whether the ring is seen at `phase` (0 to 1) of a pulse: it has faded out near the end.
    static bool ringShows(double phase);
    // The frame shown at `phase`: 0 to ringFrames - 1 while the ring shows, ringFrames (the dot
    // alone) once it has faded.
    static int frameAt(double phase);
    // The phase at which frame k begins (ringFrames: where the ring has faded; 0 to 1).
    static double frameStart(int k);
    // The wait after `phase` until the next frame begins (the next pulse once the ring has faded).
    static int nextFrameMs(double phase);
    // The square the ring of frame k covers, about `centre` (the dot alone for ringFrames).
    static QRectF frameRect(int k, QPointF centre, double size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double phaseNow() const;
    void step();
    // One drawing per frame, made on first use for the appearance below.
    const QImage& frame(int k, bool dark, qreal dpr);
    // On the canvas: frame k copied straight into the window's image within `region`; false,
    // touching nothing, where it cannot be.
    bool copyIntoWindow(const QRegion& region, int k, bool dark);

    ODynColor color_;
    double size_;
    double start_ = 0;
    int shownFrame_ = -1; // the frame last asked to be painted
    QTimer* timer_;
    std::vector<QImage> frames_; // 0..ringFrames-1 with the ring, ringFrames: the dot alone
    // What the drawings were made for: the appearance, and where the dot lies on the canvas
    // (its offset and the canvas's size; empty without a canvas) with the canvas's glow colours.
    struct FramesFor {
        bool dark = false;
        qreal dpr = 0;
        QSize size;
        QRect onCanvas;
        std::array<QRgb, 2> glows{};
        bool operator==(const FramesFor&) const = default;
    };
    FramesFor framesFor_;
    QPointer<QWidget> canvas_;
};

// A ring gauge drawn at its value (no easing) with up to two centre lines.
class LiveRing : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString text;
        QFont font;
        ODynColor color;
        bool shrink = false; // may shrink to half its size to fit
    };
    struct Options {
        double size = 96; // outer diameter
        double lineWidth = 9;
    };

    explicit LiveRing(Options options, QWidget* parent = nullptr);
    void set(double progress, const ODynColors& colors, std::vector<Line> lines);
    double progress() const { return progress_; }
    const std::vector<Line>& lines() const { return lines_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_, lineWidth_;
    double progress_ = 0;
    ODynColors colors_;
    std::vector<Line> lines_;
    std::vector<QFont> fitted_; // lines_' fonts, shrunk to fit; measured again when they change
    // The ring's still layers (track, tint, inner glow) for the colours and appearance below.
    QImage base_;
    QList<QColor> baseColors_;
    bool baseDark_ = false;
};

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
    // The points drawn now (mid-morph: on the way from the last drawing to values()).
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
    // covered where the display says so).
    bool onScreen() const;
    // One frame of the morph: the chart drawn again where the morph has it now; false once the
    // morph has ended (or cannot be seen).
    bool frame();
    void endMorph();
    // The highest row (points) the drawing of `pts` (mid-morph) or of values() reaches: above it
    // every drawing shows the surface and guides alone.
    double inkTop(const QList<QPointF>* pts) const;
    // Asks for a repaint of the rows from the higher of the last drawing's top and `top` down.
    void updateFrom(double top);
    // The guides at pixel ratio dpr, drawn again when the size or appearance changed.
    void prepareGuides(const QList<QColor>& colors, bool dark, qreal dpr);
    // `under_`, `guideRows_` and `base_` from the card's surface rows in `format`, at pixel ratio 1.
    void prepareUnder(OCard& card, QImage::Format format);
    // The chart drawn into `layer` (the chart's pixels, premultiplied) from row `from` down, or
    // from the first row the drawing reaches where that is higher; returns that first row. The
    // rows above must hold what lies under the drawing (over the surface, or not) already; with
    // `layAbove` (over the surface) they are laid here.
    int compose(QImage& layer, int from, bool onSurface, bool layAbove, const QList<QColor>& colors, bool dark);
    // On its card, the chart written into the window's image at the chart's place, when
    // `region` is the whole chart or its rows from one down (above them the window holds the
    // surface and guides the last drawing left) and the window is painted at one pixel a device
    // pixel; false, touching nothing, where it cannot be.
    bool paintIntoWindow(const QRegion& region, const QList<QColor>& colors, bool dark);

    std::vector<double> values_;
    // The morph: the points drawn when the new series came, for the size they were laid out in.
    QList<QPointF> from_;
    QSize fromSize_;
    QList<QPointF> framed_; // the points of the last frame asked for: a frame that moves none visibly is left out
    double morphTop_ = 0;   // the highest row any drawing of the morph reaches
    double paintedTop_ = 0; // the highest row the drawing painted last reaches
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
    int directPaints_ = 0;
};

// The frames of the history charts' morphs: one coarse timer for every chart that morphs, so
// the charts of a page move in one wake-up and one repaint of their regions. Runs only while a
// chart morphs on screen. GUI thread only.
class ChartFrames : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 50; // 20 frames a second: 19 steps of the 0.95 s morph
    static ChartFrames& instance();
    void add(MonitorChart* chart);
    void remove(MonitorChart* chart);
    bool has(const MonitorChart* chart) const;
    bool running() const { return timer_.isActive(); }
    // One frame for every chart (the timer's; tests call it with a pinned clock).
    void tick();

private:
    ChartFrames();
    std::vector<MonitorChart*> charts_;
    QTimer timer_;
};

// A segmented picker of texts or small glyphs; one segment is chosen.
class Segmented : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString text;
        std::string glyph; // "bars", "rings" or "heat": drawn instead of text
        QString accessibleName;
    };
    Segmented(std::vector<Segment> segments, int current, std::function<void(int)> onChoose, QWidget* parent = nullptr);
    int current() const { return current_; }
    void setCurrent(int index);
    int count() const { return static_cast<int>(segments_.size()); }
    // Segment rectangles in this widget (hit-testing and painting read the same).
    std::vector<QRectF> segmentRects() const;
    // Chooses segment i as a click does.
    void choose(int index);
    // Segments share the whole width equally (the page's tab bar).
    void setStretch(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<double> segmentWidths() const;
    std::vector<Segment> segments_;
    int current_;
    std::function<void(int)> onChoose_;
    bool stretch_ = false;
};

// Cards in as many columns of at least `minWidth` as fit (never more columns than cards), rows
// as tall as their tallest card. Used as a nested layout so the cards' shadows are not clipped.
class AdaptiveGridLayout : public QLayout {
public:
    struct Options {
        int minWidth = 150; // of a column
        int spacing = 12;   // between columns and between rows
    };

    explicit AdaptiveGridLayout(Options options, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;
    static int columnsFor(int width, int minWidth, int spacing, int items);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;
    int minWidth_, spacing_;
    std::vector<QLayoutItem*> items_;
};

} // namespace ovra
