#include "DesignTestSupport.h"
#include "design/charts/ChartMorph.h"
#include "design/charts/OLineChart.h"
#include "design/charts/StreamLine.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/OColor.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ovra;
using ovra::test::channelDistance;

namespace {

void moveTo(QWidget& w, QPointF pos) {
    QMouseEvent move(QEvent::MouseMove, pos, w.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
}

} // namespace

TEST(StreamLine, PointsMapFractionsIntoTheMiddle92Percent) {
    auto pts = StreamLine::points({0, 1}, QSizeF(200, 100));
    ASSERT_EQ(pts.size(), 2);
    EXPECT_EQ(pts[0], QPointF(0, 96));
    EXPECT_EQ(pts[1], QPointF(200, 4));
    pts = StreamLine::points({-0.3, 1.7, std::nan("")}, QSizeF(100, 100));
    EXPECT_DOUBLE_EQ(pts[0].y(), 96);
    EXPECT_DOUBLE_EQ(pts[1].y(), 4);
    EXPECT_DOUBLE_EQ(pts[2].y(), 96); // NaN counts as 0
    EXPECT_TRUE(StreamLine::points({0.5}, QSizeF(100, 100)).isEmpty());
    EXPECT_TRUE(StreamLine::points({0.5, 0.5}, QSizeF(0, 100)).isEmpty());
    for (const QPointF& p : StreamLine::points({0.1, 0.9}, QSizeF(50, 0))) EXPECT_DOUBLE_EQ(p.y(), 0);
}

TEST(StreamLine, SplinePassesThroughEveryPoint) {
    const QSizeF size(300, 100);
    const auto pts = StreamLine::points({0.2, 0.8, 0.2}, size);
    const QPainterPath path = StreamLine::path(pts, size.height(), false);
    EXPECT_NEAR(path.elementAt(0).y, 77.6, 1e-9);
    EXPECT_NEAR(path.elementAt(3).x, 150, 1e-9);
    EXPECT_NEAR(path.elementAt(3).y, 22.4, 1e-9);
    EXPECT_NEAR(path.elementAt(6).y, 77.6, 1e-9);
    // Two values: the control points lie on the straight line.
    const auto two = StreamLine::points({0, 1}, QSizeF(200, 100));
    const QPainterPath straight = StreamLine::path(two, 100, false);
    for (int i = 1; i <= 2; ++i) {
        const QPointF c = straight.elementAt(i);
        EXPECT_NEAR(c.y(), 96 - (c.x() / 200) * 92, 1e-9);
    }
    const QPainterPath area = StreamLine::path(two, 100, true);
    EXPECT_EQ(QPointF(area.elementAt(0)), QPointF(0, 100));
}

// The top the charts lay their rows from is the path's own control point top, to the bit:
// a peak in the middle, one at either end, an overshooting zig-zag, two values, a flat line.
TEST(StreamLine, ControlTopIsThePathsControlPointTop) {
    const std::vector<std::vector<double>> cases{{0.2, 0.8, 0.2},         {1, 0.1, 0.3, 0.2}, {0.1, 0.2, 0.95},
                                                 {0, 1, 0, 1, 0, 1, 0.3}, {0.4, 0.6},         {0.5, 0.5, 0.5, 0.5}};
    for (const auto& values : cases) {
        const auto pts = StreamLine::points(values, QSizeF(317, 46));
        EXPECT_EQ(StreamLine::controlTop(pts), StreamLine::path(pts, 46, false).controlPointRect().top())
            << values.size() << " values";
    }
}

TEST(StreamLine, VectorArithmeticPadsWithZero) {
    const AnimatableVector a{{1, 2, 3}}, b{{1, 1}};
    EXPECT_EQ((a + b).values, (std::vector<double>{2, 3, 3}));
    EXPECT_EQ((b - a).values, (std::vector<double>{0, -1, -3}));
    AnimatableVector c = a;
    c.scale(2);
    EXPECT_EQ(c.values, (std::vector<double>{2, 4, 6}));
    EXPECT_DOUBLE_EQ(a.magnitudeSquared(), 14);
    EXPECT_EQ(AnimatableVector::zero().magnitudeSquared(), 0);
    EXPECT_FALSE(a == b);
}

TEST(StreamLine, DecimationKeepsPeaksAndEnds) {
    std::vector<double> series(10080, 0.3);
    series[5000] = 0.95;
    series[7000] = 0.01;
    const auto d = StreamLine::decimate(series, 800);
    EXPECT_LE(d.size(), 1602u);
    EXPECT_DOUBLE_EQ(*std::max_element(d.begin(), d.end()), 0.95);
    EXPECT_DOUBLE_EQ(*std::min_element(d.begin(), d.end()), 0.01);
    EXPECT_EQ(StreamLine::decimate({0.1, 0.2}, 800).size(), 2u);
}

TEST(LineChart, HoverSnapsToTheNearestSampleAndKeepsTheLabelInside) {
    EXPECT_EQ(OLineChart::hoverIndex(0.5, 4), 2);
    EXPECT_EQ(OLineChart::hoverIndex(0, 4), 0);
    EXPECT_EQ(OLineChart::hoverIndex(1, 4), 3);
    EXPECT_EQ(OLineChart::hoverIndex(std::nan(""), 4), 0);
    EXPECT_EQ(OLineChart::labelCentre(QPointF(5, 10), 300), QPointF(42, 12));
    EXPECT_EQ(OLineChart::labelCentre(QPointF(295, 80), 300), QPointF(258, 60));
    EXPECT_EQ(OLineChart::labelCentre(QPointF(30, 80), 60).x(), 18); // narrow: the right limit wins
}

TEST(LineChart, PointerDrivesTheReadOutOnlyWithALabelFunction) {
    int asked = -1;
    OLineChart chart({0.1, 0.4, 0.6, 0.9}, {}, {.fill = true, .dot = true, .grid = true, .lineWidth = 2}, [&](int k) {
        asked = k;
        return QStringLiteral("%1").arg(k);
    });
    ovra::test::renderWidget(chart, QSize(300, 100));
    moveTo(chart, QPointF(150, 50));
    ASSERT_TRUE(chart.hoverFraction().has_value());
    EXPECT_NEAR(*chart.hoverFraction(), 0.5, 0.01);
    ovra::test::renderWidget(chart);
    EXPECT_EQ(asked, 2);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_FALSE(chart.hoverFraction().has_value());
    OLineChart silent({0.1, 0.2}, {}, {.lineWidth = 2}, nullptr);
    ovra::test::renderWidget(silent, QSize(200, 80));
    moveTo(silent, QPointF(100, 40));
    EXPECT_FALSE(silent.hoverFraction().has_value());
}

TEST(LineChart, DrawsLineGridAndAreaWhereTheyBelong) {
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        OLineChart::paintChart(p, img.size(), {0, 1}, {QColor(255, 0, 0)}, {true, false, true, 2}, false);
    }
    EXPECT_GT(img.pixelColor(100, 50).red(), 200); // on the line (50 % of the way, y = 50)
    EXPECT_GT(img.pixelColor(100, 50).alpha(), 200);
    EXPECT_GT(img.pixelColor(100, 90).alpha(), 0);  // area under the line
    EXPECT_EQ(img.pixelColor(30, 10).alpha(), 0);   // above the line, off the guides
    EXPECT_GT(img.pixelColor(30, 99).alpha(), 200); // baseline
    QImage empty(200, 100, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    {
        QPainter p(&empty);
        OLineChart::paintChart(p, empty.size(), {0.5}, {QColor(255, 0, 0)}, {true, true, true, 2}, false);
    }
    EXPECT_GT(empty.pixelColor(100, 99).alpha(), 200); // the grid alone
    EXPECT_EQ(empty.pixelColor(100, 90).alpha(), 0);
}

// A chart's line and area colours are kept between drawings (the frames of a morph ask for
// the same ones): each drawing of a run that changes the colours, the last colour alone, the
// size, the pixel ratio, the place and the line's height shows what the same drawing shows
// made on a thread that has kept nothing yet.
TEST(LineChart, ColoursKeptBetweenDrawingsFollowEachDrawing) {
    struct Drawing {
        std::string name;
        QList<QColor> colours;
        QSizeF size;
        qreal dpr;
        QPointF at;
        double level;
    };
    const QList<QColor> brand = oResolve(OColor::brandGradientColors(), false);
    const QList<QColor> warm{QColor(230, 120, 40), QColor(200, 30, 90)}, cool{QColor(30, 160, 200), QColor(200, 30, 90)};
    const std::vector<Drawing> run{{"the brand's", brand, {300, 46}, 1, {}, 0.3},
                                   {"other colours", warm, {300, 46}, 1, {}, 0.3},
                                   {"the line's colours alone", cool, {300, 46}, 1, {}, 0.3},
                                   {"wider", cool, {320, 46}, 1, {}, 0.3},
                                   {"taller", cool, {320, 60}, 1, {}, 0.3},
                                   {"at pixel ratio 2", cool, {320, 60}, 2, {}, 0.3},
                                   {"moved", cool, {320, 60}, 2, {7, 3}, 0.3},
                                   {"the line higher", cool, {320, 60}, 2, {7, 3}, 0.7},
                                   {"the brand's again", brand, {300, 46}, 1, {}, 0.3}};
    const auto draw = [](const Drawing& d) {
        std::vector<double> values;
        for (int i = 0; i < 40; ++i) values.push_back(d.level + 0.2 * std::sin(i / 4.0));
        QImage img(((d.size + QSizeF(10, 10)) * d.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(d.dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.translate(d.at);
        OLineChart::paintChart(p, d.size, values, d.colours, {.fill = true, .dot = true}, false);
        return img;
    };
    for (const Drawing& d : run) {
        SCOPED_TRACE(d.name);
        QImage fresh;
        std::thread([&] { fresh = draw(d); }).join();
        EXPECT_EQ(draw(d), fresh);
    }
}

// Nothing a chart draws lies above the top its drawing reports, line, shadow, area or dot:
// rows above it can be kept from before. Series that touch the top, a lone spike, the newest
// value highest, a quiet low line; at pixel ratios 1, 1.5 and 2, thin and thick lines.
TEST(LineChart, DrawsNothingAboveItsInkTop) {
    std::vector<double> spike(60, 0.05), rising, quiet;
    spike[20] = 1;
    for (int i = 0; i < 60; ++i) rising.push_back(i / 59.0), quiet.push_back(0.02 + 0.03 * std::sin(i * 1.3));
    const std::vector<std::pair<std::string, std::vector<double>>> series{{"spike", spike},
                                                                          {"rising to the top", rising},
                                                                          {"quiet", quiet},
                                                                          {"full", std::vector<double>(60, 1)},
                                                                          {"two", {0.9, 0.3}}};
    const QList<QColor> colours = oResolve(OColor::brandGradientColors(), false);
    for (const auto& [name, values] : series)
        for (const qreal dpr : {1.0, 1.5, 2.0})
            for (const double width : {2.0, 4.0}) {
                SCOPED_TRACE(testing::Message() << name << " at " << dpr << ", width " << width);
                const QSizeF size(300, 46);
                const OLineChart::Options options{.fill = true, .dot = true, .lineWidth = width};
                QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(dpr);
                img.fill(Qt::transparent);
                {
                    QPainter p(&img);
                    OLineChart::paintChart(p, size, values, colours, options, false);
                }
                int first = img.height();
                for (int y = 0; y < img.height() && first == img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (qAlpha(img.pixel(x, y)) > 0) {
                            first = y;
                            break;
                        }
                EXPECT_LT(first, img.height());
                const double top = OLineChart::inkTop(size, values, options, dpr);
                EXPECT_GE(first, std::floor(top * dpr));
                EXPECT_LT(first, std::max(0.0, std::floor(top * dpr)) + 6 * dpr) << "a top far above the drawing saves little";
            }
    EXPECT_EQ(OLineChart::inkTop({300, 46}, {0.5}, {}, 1), 46); // a lone value draws nothing
}

TEST(LineChart, NewSeriesMorphsUnlessReduceMotion) {
    OLineChart chart({0, 0}, {OColor::info}, {.lineWidth = 2}, nullptr);
    ovra::test::renderWidget(chart, QSize(200, 100));
    OFrameClock::pin(1.0);
    chart.setValues({1, 1});
    OFrameClock::pin(1.0 + 0.95 / 2);
    QImage mid = ovra::test::renderWidget(chart);
    EXPECT_GT(mid.pixelColor(100, 50).alpha(), 200); // halfway between 96 and 4
    OFrameClock::pin(3.0);
    QImage done = ovra::test::renderWidget(chart);
    EXPECT_GT(done.pixelColor(100, 4).alpha(), 200);
    OMotion::setReduceMotion(true);
    chart.setValues({0, 0});
    done = ovra::test::renderWidget(chart);
    EXPECT_GT(done.pixelColor(100, 96).alpha(), 200);
    OMotion::setReduceMotion(false);
    OFrameClock::pin(std::nullopt);
}

TEST(LineChart, MorphTakesAFrameAboutEveryHalfPixelOfItsWayOnTheChartsGrid) {
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* chart = new OLineChart({0.5, 0.5}, {OColor::info}, {.lineWidth = 2}, nullptr, &host);
    chart->setGeometry(0, 0, 200, 100);
    host.resize(200, 100);
    host.show();
    auto* ticker = chart->findChild<OTicker*>();
    ASSERT_NE(ticker, nullptr);
    // Each case moves the series on from where the last left it, settled (the clock pinned
    // past the morph's end between them). A panel's chart steps on the grid of every history
    // chart's morph (ChartMorph::frameInterval), as a page's charts do, not at display rate;
    // where frames are costly, on the longer grid set for them.
    const struct {
        std::vector<double> values;
        double interval; // the charts' grid (seconds)
        int leastMs, mostMs;
    } cases[] = {
        {{0.51, 0.5}, 0.05, 400, 1000},     // 0.92 px: a frame about every half second
        {{0.61, 0.5}, 0.05, 50, 101},       // 9.2 px: a step or two of the grid
        {{0.1, 0.9}, 0.05, 50, 51},         // far: every step of the grid (to the next whole ms)
        {{0.1, 0.9, 0.5}, 0.05, 50, 51},    // a value more: every point laid out again
        {{0.9, 0.1, 0.5}, 0.2, 200, 201},   // far, where frames are costly
        {{0.905, 0.1, 0.5}, 0.2, 400, 951}, // 0.46 px, there
    };
    double t = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " " << c.values[0] << " on " << c.interval);
        ChartMorph::setFrameInterval(c.interval);
        OFrameClock::pin(t);
        const long long frames = ticker->frames();
        chart->setValues(c.values);
        EXPECT_TRUE(ticker->running());
        EXPECT_EQ(ticker->frames(), frames) << "the morph begins with the drawing shown: no frame before the first due";
        EXPECT_GE(ticker->nextWakeMs(), c.leastMs);
        EXPECT_LE(ticker->nextWakeMs(), c.mostMs);
        t += 5;
    }
    ChartMorph::setFrameInterval(ChartMorph::defaultFrameInterval);
    OFrameClock::pin(std::nullopt);
}

TEST(LineChart, DenseSeriesDrawsTheSameShapes) {
    std::vector<double> week(10080, 0.5);
    week[5040] = 1.0; // one spike in the middle
    QImage img(400, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        OLineChart::paintChart(p, img.size(), week, {QColor(255, 0, 0), QColor(0, 0, 255)}, {true, true, true, 2}, false);
    }
    EXPECT_GT(img.pixelColor(100, 50).alpha(), 200);                          // the flat line at 0.5: y = 50
    EXPECT_GT(img.pixelColor(100, 50).red(), img.pixelColor(100, 50).blue()); // gradient starts red
    EXPECT_GT(img.pixelColor(300, 50).blue(), img.pixelColor(300, 50).red());
    EXPECT_GT(img.pixelColor(200, 6).alpha(), 200); // the spike survives decimation
    EXPECT_GT(img.pixelColor(100, 80).alpha(), 0);  // area
    EXPECT_LT(img.pixelColor(100, 80).alpha(), 120);
    EXPECT_EQ(img.pixelColor(100, 30).alpha(), 0);       // above the line, clear of guides and shadow
    EXPECT_GT(img.pixelColor(398, 50).lightness(), 200); // the white newest-value marker
}
