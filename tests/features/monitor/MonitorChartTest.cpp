// A monitor history chart keeps its drawing between new values and lays again only the rows
// the last drawing reached: after each new value it must show what a fresh chart shows.
#include "design/charts/ChartMorph.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "features/monitor/ChartFrames.h"
#include "features/monitor/MonitorCard.h"
#include "features/monitor/MonitorChart.h"
#include "testkit/Artifacts.h"
#include "testkit/PaintCounter.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace ovra;

namespace {

QImage drawn(MonitorChart& chart, qreal dpr) {
    QImage img((QSizeF(chart.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    chart.render(&img);
    return img;
}

// A history row as the overview lays it: a flat card around a chart between a title and a figure.
struct Row {
    QWidget host;
    MonitorChart* chart = nullptr;
    explicit Row(bool dark) {
        host.setProperty(OAppearance::schemeProperty, dark ? "dark" : "light");
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(10, 10, 10, 10);
        QVBoxLayout* body = nullptr;
        column->addWidget(plainCard(body, 12));
        auto* row = new QHBoxLayout;
        chart = new MonitorChart({}, {.fill = true, .dot = true, .grid = true});
        chart->setFixedHeight(46);
        row->addSpacing(60);
        row->addWidget(chart, 1);
        row->addSpacing(70);
        body->addLayout(row);
        host.resize(480, 110);
        host.show();
    }
};

// The frame clock pinned for a test, moved on by hand; let go at the end.
struct PinnedClock {
    double now = 1000;
    PinnedClock() { OFrameClock::pin(now); }
    ~PinnedClock() { OFrameClock::pin(std::nullopt); }
    void advance(double seconds) { OFrameClock::pin(now += seconds); }
    // Halfway through the morphs begun now.
    void toHalfway() { advance(ChartMorph::duration / 2); }
    // Past their end, and a frame: every morph has ended.
    void toEnd() {
        advance(ChartMorph::duration);
        ChartFrames::instance().tick();
    }
};

QImage rendered(QWidget& w, QImage::Format format, qreal dpr) {
    QImage img((QSizeF(w.size()) * dpr).toSize(), format);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::red);
    w.render(&img);
    return img;
}

} // namespace

// On its card the chart draws itself over the card's surface and copies that; what it shows
// must be what the card's surface with the chart blended over it shows (the chart made to
// leave the surface to the card), pixel for pixel, through a run of new values (the dot at
// the top, over the guides and at the bottom border), halfway through the morph into each and
// at its end, in light and dark, in the formats a window paints into, and at pixel ratio 2
// (where the card paints the surface behind it).
TEST(MonitorChart, OnItsCardItShowsTheChartBlendedOverTheCard) {
    std::vector<double> low, mid, spike(60, 0.1), guide(60, 0.5);
    for (int i = 0; i < 60; ++i) {
        low.push_back(0.01 + 0.02 * std::sin(i * 0.9));
        mid.push_back(0.45 + 0.2 * std::sin(i / 5.0));
    }
    spike[59] = 1;
    std::vector<double> week(2000);
    for (std::size_t i = 0; i < week.size(); ++i) week[i] = 0.5 + 0.4 * std::sin(static_cast<double>(i) / 40.0);
    const std::vector<std::pair<std::string, std::vector<double>>> steps{{"mid", mid},
                                                                         {"spike", spike},
                                                                         {"low", low},
                                                                         {"on a guide", guide},
                                                                         {"zero", std::vector<double>(60, 0)},
                                                                         {"full", std::vector<double>(60, 1)},
                                                                         {"dense", week},
                                                                         {"one value", {0.5}},
                                                                         {"mid again", mid}};
    PinnedClock clock;
    for (const bool dark : {false, true})
        for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
            for (const qreal dpr : {1.0, 2.0}) {
                Row copied(dark), blended(dark);
                ASSERT_TRUE(copied.chart->testAttribute(Qt::WA_OpaquePaintEvent));
                // The card paints the surface, the chart blends over it.
                blended.chart->setAttribute(Qt::WA_OpaquePaintEvent, false);
                QCoreApplication::processEvents(); // exposed: new values morph in
                for (const auto& [name, values] : steps) {
                    copied.chart->setValues(values);
                    blended.chart->setValues(values);
                    // Halfway through the morph into the new values, and at its end.
                    for (const bool halfway : {true, false}) {
                        SCOPED_TRACE(testing::Message() << name << (halfway ? " halfway" : "") << (dark ? " dark" : " light")
                                                        << " format " << format << " at " << dpr);
                        if (halfway)
                            clock.toHalfway();
                        else
                            clock.toEnd();
                        const QImage got = rendered(copied.host, format, dpr), want = rendered(blended.host, format, dpr);
                        ASSERT_EQ(got.size(), want.size());
                        int differ = 0;
                        for (int y = 0; y < got.height(); ++y)
                            for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
                        EXPECT_EQ(differ, 0);
                    }
                }
            }
}

// Painted by its window, the chart on its card writes itself straight into the window's image;
// the window must show byte for byte what it shows with the card painting its surface and the
// chart blended over it. Through a run of new values (the dot at the top, at the bottom, on a
// guide), repaints without a new value, with the hover's read-out and a part of the chart
// repainted (both drawn through a painter instead), halfway through the morph into each new
// series and at its end, in light and dark, into an image of either format a window paints
// into.
TEST(MonitorChart, PaintedByItsWindowItShowsTheChartBlendedOverTheCard) {
    std::vector<double> low, mid, spike(60, 0.1), guide(60, 0.5), bottom(60, 0.3);
    for (int i = 0; i < 60; ++i) {
        low.push_back(0.01 + 0.02 * std::sin(i * 0.9));
        mid.push_back(0.45 + 0.2 * std::sin(i / 5.0));
    }
    spike[59] = 1;
    guide[58] = 0.4;
    bottom[59] = 0;
    std::vector<double> week(2000);
    for (std::size_t i = 0; i < week.size(); ++i) week[i] = 0.5 + 0.4 * std::sin(static_cast<double>(i) / 40.0);
    enum class Paint { whole, again, hover, unhover, part };
    struct Step {
        std::string name;
        std::vector<double> values; // empty: the values stay
        Paint paint = Paint::whole;
    };
    const std::vector<Step> steps{{"mid", mid},
                                  {"mid repainted", {}, Paint::again},
                                  {"spike", spike},
                                  {"low", low},
                                  {"dot at the bottom", bottom},
                                  {"on a guide", guide},
                                  {"hover", {}, Paint::hover},
                                  {"hover gone", {}, Paint::unhover},
                                  {"zero", std::vector<double>(60, 0)},
                                  {"full", std::vector<double>(60, 1)},
                                  {"half repainted", {}, Paint::part},
                                  {"after a part", {}, Paint::again},
                                  {"dense", week},
                                  {"one value", {0.5}},
                                  {"mid again", mid},
                                  {"once more", {}, Paint::again}};
    const auto windowImage = [](Row& row) { return static_cast<QImage*>(row.host.backingStore()->paintDevice()); };
    PinnedClock clock;
    for (const bool dark : {false, true})
        for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            Row direct(dark), blended(dark);
            blended.chart->setAttribute(Qt::WA_OpaquePaintEvent, false);
            QCoreApplication::processEvents(); // the windows are exposed: they paint into their images
            for (Row* row : {&direct, &blended}) {
                row->host.repaint();
                QImage* image = windowImage(*row);
                ASSERT_NE(image, nullptr);
                // The offscreen window paints into RGB32: the other format is the same pixels
                // read another way, and painted again the window holds it throughout.
                ASSERT_TRUE(image->reinterpretAsFormat(format));
                row->host.repaint();
            }
            const auto hover = [](int i) { return QString::number(i); };
            for (const auto& [name, values, paint] : steps) {
                for (Row* row : {&direct, &blended})
                    if (!values.empty()) row->chart->setValues(values, hover);
                // A new series is painted halfway through its morph, then at its end.
                for (const bool halfway : {true, false}) {
                    if (halfway && values.empty()) continue;
                    SCOPED_TRACE(testing::Message()
                                 << name << (halfway ? " halfway" : "") << (dark ? " dark" : " light") << " format " << format);
                    if (halfway)
                        clock.toHalfway();
                    else if (!values.empty())
                        clock.toEnd();
                    const int before = direct.chart->directPaints();
                    for (Row* row : {&direct, &blended}) {
                        if (paint == Paint::hover) row->chart->setHoverFraction(0.7);
                        if (paint == Paint::unhover) row->chart->setHoverFraction(std::nullopt);
                        if (paint == Paint::part)
                            row->chart->repaint(0, 0, row->chart->width() / 2, row->chart->height());
                        else
                            row->chart->repaint();
                    }
                    const bool throughPainter = paint == Paint::hover || paint == Paint::part;
                    EXPECT_EQ(direct.chart->directPaints(), before + (throughPainter ? 0 : 1));
                    const QImage *got = windowImage(direct), *want = windowImage(blended);
                    ASSERT_EQ(got->format(), format);
                    ASSERT_EQ(want->format(), format);
                    ASSERT_EQ(got->size(), want->size());
                    int differ = 0;
                    for (int y = 0; y < got->height(); ++y)
                        differ += std::memcmp(got->constScanLine(y), want->constScanLine(y),
                                              4 * static_cast<std::size_t>(got->width())) != 0;
                    EXPECT_EQ(differ, 0) << "rows";
                }
            }
        }
}

// The series a chart's repaints of some rows go through: new values that reach higher and lower
// than the last (a spike to the top at either end, where the shadow's reach meets the chart's
// side; a drop to the bottom; a line along the bottom), flat, a single value, a dense series, a
// grown and a shrunk series, a steep fall and a steep rise.
std::vector<std::pair<std::string, std::vector<double>>> repaintedSeries() {
    std::vector<double> low, mid, spike(60, 0.1), leftSpike(60, 0.1), bottom(60, 0.6), floor, falling, rising;
    for (int i = 0; i < 60; ++i) {
        low.push_back(0.03 + 0.02 * std::sin(i * 0.9));
        mid.push_back(0.45 + 0.2 * std::sin(i / 5.0));
        floor.push_back(0.01 * (i % 2));
        falling.push_back(i < 30 ? 0.9 : 0.05);
        rising.push_back(i < 30 ? 0.05 : 0.95);
    }
    spike[59] = 1;
    leftSpike[0] = 1;
    bottom[30] = 0;
    std::vector<double> week(2000), grown(90), shrunk(25);
    for (std::size_t i = 0; i < week.size(); ++i) week[i] = 0.5 + 0.4 * std::sin(static_cast<double>(i) / 40.0);
    for (std::size_t i = 0; i < grown.size(); ++i) grown[i] = 0.2 + 0.15 * std::sin(static_cast<double>(i) / 3.0);
    for (std::size_t i = 0; i < shrunk.size(); ++i) shrunk[i] = 0.7 - 0.02 * static_cast<double>(i);
    return {{"mid", mid},
            {"spike", spike},
            {"low", low},
            {"a drop to the bottom", bottom},
            {"flat", std::vector<double>(60, 0.5)},
            {"one value", {0.5}},
            {"mid again", mid},
            {"dense", week},
            {"low again", low},
            {"grown", std::vector<double>(61, 0.3)},
            {"shrunk", std::vector<double>(40, 0.7)},
            {"high", std::vector<double>(60, 0.85)},
            {"spike again", spike},
            {"along the bottom", floor},
            {"a spike at the left end", leftSpike},
            {"along the bottom again", floor},
            {"grown more", grown},
            {"shrunk more", shrunk},
            {"a steep fall", falling},
            {"a steep rise", rising},
            {"dense again", week},
            {"mid at last", mid}};
}

// A new value or a morph's frame asks for a repaint of the chart's rows from the highest the
// last or the new drawing reaches down to the lowest their lines reach; above them the window
// keeps the surface and guides the last drawing left there, below them the area alone. The window must hold what a whole repaint
// draws: through the series above, halfway through each morph, at the frames after it (copied
// from the frames drawn ahead) and at its end, and with reduce motion on.
TEST(MonitorChart, RepaintedRowsLeaveTheWindowAsAWholeRepaint) {
    const std::vector<std::pair<std::string, std::vector<double>>> steps = repaintedSeries();
    // Counts the chart's paints that covered less than the whole chart, and of those the ones
    // that stopped above its bottom row.
    struct Partial : QObject {
        int paints = 0, bands = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            const auto* w = static_cast<QWidget*>(watched);
            if (event->type() != QEvent::Paint) return false;
            const QRect r = static_cast<QPaintEvent*>(event)->region().boundingRect();
            paints += r != w->rect();
            bands += r.bottom() < w->height() - 1;
            return false;
        }
    } partial;
    const auto windowImage = [](Row& row) { return static_cast<QImage*>(row.host.backingStore()->paintDevice()); };
    const auto same = [&](Row& a, Row& b) {
        const QImage *got = windowImage(a), *want = windowImage(b);
        EXPECT_EQ(got->size(), want->size());
        int differ = 0;
        for (int y = 0; y < std::min(got->height(), want->height()); ++y)
            differ += std::memcmp(got->constScanLine(y), want->constScanLine(y), 4 * static_cast<std::size_t>(got->width())) != 0;
        return differ;
    };
    PinnedClock clock;
    struct Motion {
        ~Motion() { OMotion::setReduceMotion(false); }
    } motion;
    for (const bool reduce : {false, true}) {
        OMotion::setReduceMotion(reduce);
        Row rows(false), whole(false);
        QCoreApplication::processEvents(); // exposed
        rows.host.repaint();
        rows.chart->installEventFilter(&partial);
        const int before = partial.paints, bandsBefore = partial.bands, directBefore = rows.chart->directPaints();
        for (const auto& [name, values] : steps) {
            rows.chart->setValues(values);
            whole.chart->setValues(values);
            // Halfway, the two frames after it (drawn ahead with it), the end.
            for (const int step : {0, 1, 2, 3}) {
                const bool halfway = step < 3;
                if (reduce && halfway) continue;
                SCOPED_TRACE(testing::Message() << name << (halfway ? " halfway, frame " : "") << (halfway ? step : 0)
                                                << (reduce ? ", reduce motion" : ""));
                if (step == 0) {
                    clock.toHalfway();
                    ChartFrames::instance().tick();
                } else if (halfway) {
                    // When the timer would fire (to the millisecond, within the slack of the frame).
                    if (!ChartFrames::instance().running()) continue;
                    clock.advance(ChartFrames::instance().nextWakeMs() / 1000.0);
                    ChartFrames::instance().tick();
                } else if (!reduce) {
                    clock.toEnd();
                }
                QCoreApplication::processEvents(); // the rows asked for are painted
                whole.chart->repaint();
                EXPECT_EQ(same(rows, whole), 0) << "rows";
            }
        }
        EXPECT_GT(partial.paints, before) << "some paints covered only some rows";
        EXPECT_GT(partial.bands, bandsBefore) << "some of them above the area alone";
        EXPECT_GT(rows.chart->directPaints(), directBefore) << "and went straight into the window";
        rows.chart->removeEventFilter(&partial);
    }
}

// A morph's frames are drawn ahead together, for the look and the surface they were drawn
// with: a frame after the scheme changed shows what a whole repaint shows, and so do the frames
// of a new series begun on a frame's time.
TEST(MonitorChart, FramesDrawnAheadAreDrawnAgainForANewLook) {
    std::vector<double> a, b, c;
    for (int i = 0; i < 60; ++i) {
        a.push_back(0.45 + 0.2 * std::sin(i / 5.0));
        c.push_back(0.3 + 0.25 * std::cos(i / 4.0));
    }
    b.assign(a.begin() + 1, a.end());
    b.push_back(0.9);
    PinnedClock clock;
    Row rows(false), whole(false);
    QCoreApplication::processEvents(); // exposed
    const auto windowImage = [](Row& row) { return static_cast<QImage*>(row.host.backingStore()->paintDevice()); };
    // The next frame as the timer would bring it, painted; then the other chart repainted whole.
    const auto nextFrame = [&] {
        if (!ChartFrames::instance().running()) return false;
        clock.advance(ChartFrames::instance().nextWakeMs() / 1000.0);
        ChartFrames::instance().tick();
        QCoreApplication::processEvents();
        whole.chart->repaint();
        return true;
    };
    const auto differing = [&] {
        const QImage *got = windowImage(rows), *want = windowImage(whole);
        int differ = 0;
        for (int y = 0; y < std::min(got->height(), want->height()); ++y)
            differ += std::memcmp(got->constScanLine(y), want->constScanLine(y), 4 * static_cast<std::size_t>(got->width())) != 0;
        return differ;
    };
    const auto scheme = [&](const char* name) {
        for (Row* row : {&rows, &whole}) {
            row->host.setProperty(OAppearance::schemeProperty, name);
            row->host.update();
            row->chart->update();
        }
        QCoreApplication::processEvents();
    };
    struct Change {
        std::string name;
        std::function<void()> apply;
    };
    // A new series right after the first frame: its frames come at the times of those drawn
    // ahead for the last one.
    const std::vector<Change> changes = {
        {"a new series", [&] { rows.chart->setValues(c), whole.chart->setValues(c); }},
        {"nothing", [] {}},
        {"dark", [&] { scheme("dark"); }},
        {"light again", [&] { scheme("light"); }},
        {"the old one back", [&] { rows.chart->setValues(b), whole.chart->setValues(b); }},
    };
    for (Row* row : {&rows, &whole}) row->chart->setValues(a);
    clock.toEnd();
    QCoreApplication::processEvents();
    for (Row* row : {&rows, &whole}) row->chart->setValues(b);
    ASSERT_TRUE(nextFrame()); // the frames drawn ahead from here
    EXPECT_EQ(differing(), 0);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(nextFrame());
            EXPECT_EQ(differing(), 0) << "frame " << frame;
        }
    }
    clock.toEnd();
}

// At other pixel ratios the chart repaints the rows it asks for from its cache (the window's
// image is of other pixels than the chart's layer): an image into which only those rows are
// rendered must hold what a whole rendering holds, through the same series, halfway through
// each morph and at its end, at pixel ratios 1.25 and 2 (and 1 through the same path).
TEST(MonitorChart, RepaintedRowsAtAnyPixelRatioLeaveTheImageAsAWholeRepaint) {
    const std::vector<std::pair<std::string, std::vector<double>>> steps = repaintedSeries();
    // The rows the chart asks for, taken from its window's paints (which are left out: the
    // chart is rendered into the image below instead).
    struct Asked : QObject {
        QRegion rows;
        bool rendering = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::Paint || rendering) return false;
            rows += static_cast<QPaintEvent*>(event)->region();
            return true;
        }
    } asked;
    PinnedClock clock;
    for (const qreal dpr : {1.0, 1.25, 2.0}) {
        Row rows(false), whole(false);
        QCoreApplication::processEvents(); // exposed
        QImage image((QSizeF(rows.chart->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::red);
        rows.chart->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        rows.chart->installEventFilter(&asked);
        int bands = 0;
        for (const auto& [name, values] : steps) {
            rows.chart->setValues(values);
            whole.chart->setValues(values);
            for (const bool halfway : {true, false}) {
                SCOPED_TRACE(testing::Message() << name << (halfway ? " halfway" : "") << " at " << dpr);
                asked.rows = {};
                if (halfway) {
                    clock.toHalfway();
                    ChartFrames::instance().tick();
                } else {
                    clock.toEnd();
                }
                QCoreApplication::processEvents(); // the rows asked for
                asked.rendering = true;
                rows.chart->render(&image, asked.rows.boundingRect().topLeft(), asked.rows, QWidget::RenderFlags());
                asked.rendering = false;
                bands += !asked.rows.isEmpty() && asked.rows.boundingRect().height() < rows.chart->height();
                QImage want(image.size(), image.format());
                want.setDevicePixelRatio(dpr);
                want.fill(Qt::red);
                whole.chart->render(&want, QPoint(), QRegion(), QWidget::RenderFlags());
                ASSERT_EQ(image.size(), want.size());
                int differ = 0;
                for (int y = 0; y < image.height(); ++y)
                    differ += std::memcmp(image.constScanLine(y), want.constScanLine(y),
                                          4 * static_cast<std::size_t>(image.width())) != 0;
                EXPECT_EQ(differ, 0) << "rows";
            }
        }
        EXPECT_GT(bands, 0) << "some repaints asked for only some rows";
        rows.chart->removeEventFilter(&asked);
    }
}

// A morph begins with the drawing shown, and a frame in which no point has moved about half a
// pixel since the last one painted looks like it: neither is painted, and the frames' timer
// does not wake for them. The morph's end paints the new series; a morph that moves further
// paints a frame each time its points have gone about half a pixel more.
TEST(MonitorChart, AFrameThatMovesNothingVisiblyIsNotPainted) {
    test::PaintCounter paints;
    PinnedClock clock;
    Row row(false);
    QCoreApplication::processEvents(); // exposed
    MonitorChart& chart = *row.chart;
    chart.setValues(std::vector<double>(60, 0.5));
    QCoreApplication::processEvents();
    chart.installEventFilter(&paints);
    const auto step = [&](double seconds) {
        clock.advance(seconds);
        ChartFrames::instance().tick();
        QCoreApplication::processEvents();
        return paints.count;
    };
    const auto wakeIn = [] { return ChartFrames::instance().nextWakeMs(); };
    // 0.003 of the chart's 46 points (0.92 of them between 0 and 1): 0.13 of a pixel in all.
    chart.setValues(std::vector<double>(60, 0.503));
    QCoreApplication::processEvents();
    EXPECT_TRUE(chart.morphing());
    EXPECT_EQ(paints.count, 0) << "the morph's start";
    EXPECT_EQ(wakeIn(), 950) << "no wake-up before the end";
    EXPECT_EQ(step(0.05), 0);
    EXPECT_EQ(step(0.4), 0) << "halfway";
    EXPECT_EQ(step(ChartMorph::duration), 1) << "the end";
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(ChartFrames::instance().running());
    // 0.097 of the height: 4.1 pixels, half a pixel in about 12% of the morph: a frame every
    // second tick of 50 ms (0.43 pixels a frame).
    chart.setValues(std::vector<double>(60, 0.6));
    EXPECT_EQ(wakeIn(), 100);
    EXPECT_EQ(step(0.02), 1) << "0.09 of a pixel";
    EXPECT_EQ(step(0.05), 1) << "0.30 of a pixel";
    EXPECT_EQ(wakeIn(), 30);
    EXPECT_EQ(step(0.03), 2) << "0.43 of a pixel since the morph's start";
    EXPECT_EQ(wakeIn(), 100);
    EXPECT_EQ(step(0.02), 2);
    EXPECT_EQ(step(0.078), 3) << "a moment early (the charts of a page begin their morphs apart): painted";
    EXPECT_EQ(wakeIn(), 102) << "the next frame stays on the grid";
    // From halfway to the bottom, 22 pixels: a frame each tick.
    chart.setValues(std::vector<double>(60, 0.0));
    EXPECT_EQ(wakeIn(), 50);
    EXPECT_EQ(step(0.05), 4);
    EXPECT_EQ(step(0.05), 5);
    chart.removeEventFilter(&paints);
}

// Only on a card that paints its content opaque is the chart opaque; taken off the card it
// is not.
TEST(MonitorChart, IsOpaqueOnlyOnACardThatPaintsItsSurface) {
    Row row(false);
    EXPECT_TRUE(row.chart->testAttribute(Qt::WA_OpaquePaintEvent));
    {
        // A chart deleted on its card (the overview replaces its charts on a theme change).
        Row replaced(false);
        delete replaced.chart;
    }
    QWidget elsewhere;
    row.chart->setParent(&elsewhere);
    EXPECT_FALSE(row.chart->testAttribute(Qt::WA_OpaquePaintEvent));
    QWidget bare;
    auto* layout = new QVBoxLayout(&bare);
    auto* chart = new MonitorChart({}, {.fill = true});
    layout->addWidget(chart);
    bare.resize(300, 80);
    bare.show();
    EXPECT_FALSE(chart->testAttribute(Qt::WA_OpaquePaintEvent));
}

// New values one after another, each drawing higher or lower than the one before (a spike to
// the top, a drop to a quiet low line, the top again, a flat line, a single value), with and
// without guides, at pixel ratios 1 and 2: each is the drawing of a chart that shows it first.
TEST(MonitorChart, EachNewValueShowsWhatAFreshChartShows) {
    std::vector<double> low, mid, spike(60, 0.1), falling;
    for (int i = 0; i < 60; ++i) {
        low.push_back(0.03 + 0.02 * std::sin(i * 0.9));
        mid.push_back(0.45 + 0.2 * std::sin(i / 5.0));
        falling.push_back(1 - i / 59.0);
    }
    spike[59] = 1;
    const std::vector<std::pair<std::string, std::vector<double>>> steps{
        {"mid", mid},          {"spike", spike},   {"low", low},
        {"falling", falling},  {"low again", low}, {"full", std::vector<double>(60, 1)},
        {"one value", {0.5}},  {"mid again", mid}, {"empty", {}},
        {"spike again", spike}};
    for (const bool grid : {true, false})
        for (const qreal dpr : {1.0, 2.0}) {
            const OLineChart::Options options{.fill = true, .dot = true, .grid = grid, .lineWidth = 2};
            MonitorChart chart({}, options);
            chart.resize(320, 46);
            for (const auto& [name, values] : steps) {
                SCOPED_TRACE(testing::Message() << name << (grid ? " over guides" : "") << " at " << dpr);
                chart.setValues(values);
                MonitorChart fresh({}, options);
                fresh.resize(chart.size());
                fresh.setValues(values);
                const QImage got = drawn(chart, dpr), want = drawn(fresh, dpr);
                ASSERT_EQ(got.size(), want.size());
                int differ = 0;
                for (int y = 0; y < got.height(); ++y)
                    for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
                EXPECT_EQ(differ, 0);
            }
        }
}

// On screen, a new series morphs in: frames are asked for, the points drawn are on their way
// from the last drawing to the new one, and the frames stop at the end with the new series
// shown as a fresh chart shows it. A second series mid-morph starts from where the line is.
// With reduce motion on, the new series shows at once and no frame is asked for; hidden or
// minimised, the chart asks for none either. A frame halfway goes to $OVRA_ARTIFACTS.
TEST(MonitorChart, MorphsIntoANewSeriesOnlyOnScreenAndNotWithReduceMotion) {
    std::vector<double> mid, shifted, rescaled;
    for (int i = 0; i < 60; ++i) mid.push_back(0.45 + 0.3 * std::sin(i / 5.0));
    shifted.assign(mid.begin() + 1, mid.end());
    shifted.push_back(0.95);
    for (const double v : shifted) rescaled.push_back(v / 2);
    PinnedClock clock;
    Row row(false);
    QCoreApplication::processEvents(); // exposed
    MonitorChart& chart = *row.chart;
    const auto laid = [&](const std::vector<double>& v) { return ChartMorph::points(v, QSizeF(chart.size())); };
    // What a chart in the same place shows once it is given the series (at once: it had none).
    const auto freshDrawing = [&](const std::vector<double>& v) {
        Row fresh(false);
        fresh.chart->setValues(v);
        EXPECT_EQ(fresh.chart->size(), chart.size());
        return drawn(*fresh.chart, 1);
    };

    chart.setValues(mid); // from nothing: at once
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(chart.framesScheduled());

    chart.setValues(shifted);
    EXPECT_TRUE(chart.morphing());
    EXPECT_TRUE(chart.framesScheduled());
    clock.toHalfway();
    ChartFrames::instance().tick();
    EXPECT_TRUE(chart.framesScheduled());
    EXPECT_EQ(chart.shownPoints(), ChartMorph::between(laid(mid), laid(shifted), 0.5));
    const QImage halfway = drawn(chart, 1);
    EXPECT_NE(halfway, freshDrawing(mid));
    EXPECT_NE(halfway, freshDrawing(shifted));
    if (!qEnvironmentVariableIsEmpty("OVRA_ARTIFACTS")) {
        QImage shot(row.host.size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        shot.fill(Qt::white);
        row.host.render(&shot);
        EXPECT_TRUE(shot.save(QDir(test::artifactsDir()).filePath("monitor-chart-morph-halfway.png")));
    }

    // A new series halfway: the morph starts again from the line as it is.
    chart.setValues(rescaled);
    const QList<QPointF> from = ChartMorph::between(laid(mid), laid(shifted), 0.5);
    EXPECT_EQ(chart.shownPoints(), from);
    clock.advance(ChartMorph::duration / 4);
    EXPECT_EQ(chart.shownPoints(), from) << "until a frame shows the morph further on";
    ChartFrames::instance().tick();
    EXPECT_EQ(chart.shownPoints(), ChartMorph::between(from, laid(rescaled), 0.25));
    clock.toEnd();
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(chart.framesScheduled());
    EXPECT_FALSE(ChartFrames::instance().running());
    EXPECT_EQ(drawn(chart, 1), freshDrawing(rescaled));

    // Reduce motion: the new series at once, no frames.
    OMotion::setReduceMotion(true);
    chart.setValues(mid);
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(chart.framesScheduled());
    EXPECT_FALSE(ChartFrames::instance().running());
    EXPECT_EQ(chart.shownPoints(), laid(mid));
    EXPECT_EQ(drawn(chart, 1), freshDrawing(mid));
    OMotion::setReduceMotion(false);

    // Hidden mid-morph: the frames stop, the new series stands.
    chart.setValues(shifted);
    ASSERT_TRUE(chart.framesScheduled());
    row.host.hide();
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(ChartFrames::instance().running());
    EXPECT_EQ(chart.shownPoints(), laid(shifted));
    // Hidden: no morph and no frames for a new series.
    chart.setValues(mid);
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(ChartFrames::instance().running());
    // Minimised: none either.
    row.host.showMinimized();
    QCoreApplication::processEvents();
    chart.setValues(shifted);
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(ChartFrames::instance().running());
    // Shown again: morphing, until a frame finds the window minimised.
    row.host.showNormal();
    QCoreApplication::processEvents();
    chart.setValues(mid);
    ASSERT_TRUE(chart.framesScheduled());
    row.host.setWindowState(Qt::WindowMinimized);
    clock.toHalfway();
    ChartFrames::instance().tick();
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(ChartFrames::instance().running());
    // Its card moved mid-morph into another window, a minimised one: the frames stop there too
    // (the window a morph began in is not the chart's any more).
    row.host.showNormal();
    QCoreApplication::processEvents();
    chart.setValues(shifted);
    ASSERT_TRUE(chart.framesScheduled());
    QWidget other;
    other.resize(row.host.size());
    other.showMinimized();
    QCoreApplication::processEvents();
    QWidget* card = chart.parentWidget();
    card->setParent(&other);
    card->show();
    EXPECT_EQ(chart.window(), &other);
    clock.toHalfway();
    ChartFrames::instance().tick();
    EXPECT_FALSE(chart.morphing());
    EXPECT_FALSE(ChartFrames::instance().running());
}
