// How a history chart's points move from one series to the next.
#include "design/charts/ChartMorph.h"
#include "design/charts/StreamLine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace ovra;

namespace {

// A chart 100 x 100 points: value v sits at y = 96 - 92 v, n values spread over x 0...100.
constexpr double kSide = 100;
double yOf(double v) { return 96 - 92 * v; }
QList<QPointF> laid(const std::vector<double>& values) { return ChartMorph::points(values, QSizeF(kSide, kSide)); }
QPointF at(int i, int n, double v) { return {i * kSide / (n - 1), yOf(v)}; }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(ChartMorph, PointsMoveInStraightLinesFromTheOldDrawingToTheNew) {
    struct Case {
        std::string name;
        QList<QPointF> from, to;
        double t;
        QList<QPointF> want;
    };
    const std::vector<Case> cases{
        // A new value arrives: each point rises or falls to its right neighbour's height in place.
        {"shift by one, halfway",
         laid({0.2, 0.4, 0.6, 0.8}),
         laid({0.4, 0.6, 0.8, 0.0}),
         0.5,
         {at(0, 4, 0.3), at(1, 4, 0.5), at(2, 4, 0.7), at(3, 4, 0.4)}},
        {"shift by one, a quarter", laid({0, 1, 0}), laid({1, 0, 1}), 0.25, {at(0, 3, 0.25), at(1, 3, 0.75), at(2, 3, 0.25)}},
        // The download chart's scale is the highest of both directions: the upload's peak doubled.
        {"rescaled, the maximum doubled",
         laid({0.25, 0.5, 1}),
         laid({0.125, 0.25, 0.5}),
         0.5,
         {at(0, 3, 0.1875), at(1, 3, 0.375), at(2, 3, 0.75)}},
        // A series that grew: the old points close up, the new one comes out of the old newest.
        {"grew by one", laid({0, 1}), laid({0, 1, 0}), 0.5, {{0, yOf(0)}, {75, yOf(1)}, {100, yOf(0.5)}}},
        // One that shrank: the extra old points gather into the new newest point.
        {"shrank by one", laid({0, 1, 0}), laid({1, 0}), 0.5, {{0, yOf(0.5)}, {75, yOf(0.5)}, {100, yOf(0)}}},
        {"shrank from four to two, at the start's end",
         laid({0, 0, 0, 1}),
         laid({0, 1}),
         0.5,
         {{0, yOf(0)}, {kSide * (1.0 / 3 + 1) / 2, yOf(0.5)}, {kSide * (2.0 / 3 + 1) / 2, yOf(0.5)}, {100, yOf(1)}}},
        // The ends of the morph are the drawings themselves, whatever their lengths.
        {"progress 0", laid({0, 1}), laid({0.5, 0.5, 0.5}), 0, laid({0, 1})},
        {"progress 1", laid({0, 1}), laid({0.5, 0.5, 0.5}), 1, laid({0.5, 0.5, 0.5})},
        {"progress below 0 clamps", laid({0, 1}), laid({1, 0}), -2, laid({0, 1})},
        {"progress above 1 clamps", laid({0, 1}), laid({1, 0}), 7, laid({1, 0})},
        {"progress NaN is the end", laid({0, 1}), laid({1, 0}), kNaN, laid({1, 0})},
        // Nothing drawn before, or nothing to draw: the new drawing at once.
        {"from nothing", {}, laid({0.5, 1}), 0.5, laid({0.5, 1})},
        {"to nothing", laid({0.5, 1}), {}, 0.5, {}},
        // A missing value counts as 0 where the series is laid out.
        {"NaN value counts as 0", laid({kNaN, 1}), laid({1, 1}), 0.5, {at(0, 2, 0.5), at(1, 2, 1)}},
        // A coordinate that is no number at one end takes the other's.
        {"NaN coordinate", {{0, kNaN}, {kNaN, 10}}, {{0, 20}, {100, 30}}, 0.5, {{0, 20}, {100, 20}}},
        {"infinite coordinate",
         {{0, 10}, {100, 10}},
         {{0, std::numeric_limits<double>::infinity()}, {100, 30}},
         0.5,
         {{0, 10}, {100, 20}}},
        {"no number at either end", {{0, kNaN}, {100, 10}}, {{0, kNaN}, {100, 30}}, 0.5, {{0, 0}, {100, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QPointF> got = ChartMorph::between(c.from, c.to, c.t);
        ASSERT_EQ(got.size(), c.want.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), c.want[i].x(), 1e-9) << "point " << i;
            EXPECT_NEAR(got[i].y(), c.want[i].y(), 1e-9) << "point " << i;
        }
    }
}

// Mid-morph the points keep going left to right (the chart raster draws a function's graph),
// when the series grows or shrinks by one or by many.
TEST(ChartMorph, PointsStayInOrderWhileTheLengthChanges) {
    for (const auto& [n, m] : std::vector<std::pair<int, int>>{{2, 3}, {3, 2}, {10, 60}, {60, 10}, {60, 60}}) {
        const QList<QPointF> from = laid(std::vector<double>(static_cast<std::size_t>(n), 0.5));
        const QList<QPointF> to = laid(std::vector<double>(static_cast<std::size_t>(m), 0.2));
        for (const double t : {0.01, 0.5, 0.99}) {
            const QList<QPointF> got = ChartMorph::between(from, to, t);
            for (qsizetype i = 1; i < got.size(); ++i)
                EXPECT_GT(got[i].x(), got[i - 1].x()) << n << " to " << m << " at " << t << ", point " << i;
        }
    }
}

// A frame is drawn only where a point moved far enough to be seen: the furthest move of any
// point, along either axis, and a drawing of another shape counts as moved all the way.
TEST(ChartMorph, MovedIsTheFurthestMoveOfAnyPoint) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        QList<QPointF> a, b;
        double want;
    };
    const std::vector<Case> cases{
        {"the same drawing", laid({0.2, 0.4, 0.6}), laid({0.2, 0.4, 0.6}), 0},
        {"two empty drawings", {}, {}, 0},
        {"one point moved, the rest still", {{0, 10}, {50, 20}, {100, 30}}, {{0, 10}, {50, 20.25}, {100, 30}}, 0.25},
        {"the furthest of several", {{0, 10}, {50, 20}, {100, 30}}, {{0, 9.9}, {50, 20.5}, {100, 29}}, 1},
        {"along x as along y", {{0, 10}, {50, 20}}, {{0, 10}, {50.75, 20}}, 0.75},
        {"down as up", {{0, 10}}, {{0, 12}}, 2},
        {"a point more", laid({0.2, 0.4}), laid({0.2, 0.4, 0.6}), kInf},
        {"a point fewer", laid({0.2, 0.4, 0.6}), laid({0.2, 0.4}), kInf},
        {"no number on one side only", {{0, kNaN}}, {{0, 10}}, kInf},
        {"no number on both sides", {{0, kNaN}, {50, 1}}, {{0, kNaN}, {50, 1.5}}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ChartMorph::moved(c.a, c.b), c.want);
        EXPECT_DOUBLE_EQ(ChartMorph::moved(c.b, c.a), c.want) << "the other way round";
    }
}

// A morph's frames come about every half a device pixel of the furthest point's way, on a grid
// of whole ticks from its start, at most one a tick, and the last at its end: a fast morph
// paints every tick, a slow one a few frames, one that moves nothing visible only its end.
TEST(ChartMorph, FramesComeEveryHalfPixelOnTheTicksAndAtTheEnd) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double tick = 0.05, end = ChartMorph::duration;
    struct Case {
        std::string name;
        double elapsed, travel, want;
    };
    const std::vector<Case> cases{
        {"far: every tick", 0, 100, 0.05},
        {"far, from a tick", 0.05, 100, 0.10},
        {"far, between ticks", 0.12, 100, 0.15},
        {"half a pixel a tick", 0, 0.5 * end / tick, 0.05},
        {"4.2 pixels: two ticks a frame (0.44 pixels)", 0, 4.2, 0.10},
        {"4.2 pixels, after the first frame", 0.10, 4.2, 0.20},
        {"4.2 pixels, painted late", 0.13, 4.2, 0.20},
        {"1.5 pixels: a frame each 0.3 s", 0.31, 1.5, 0.60},
        {"2 pixels: the last frame before the end", 0.75, 2, end},
        {"0.6 pixels: one frame, then the end", 0, 0.6, 0.80},
        {"0.6 pixels, after that frame", 0.80, 0.6, end},
        {"under half a pixel: the end only", 0, 0.4, end},
        {"nothing moves", 0, 0, end},
        {"no number", 0, kNaN, end},
        {"infinitely far: every tick", 0.2, kInf, 0.25},
        {"at the end", end, 100, end},
        {"past the end", 3, 100, end},
        {"before the start", -1, 100, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ChartMorph::nextFrame(c.elapsed, c.travel, tick), c.want, 1e-12);
    }
    // Frames counted over a whole morph: as many as half pixels on the way, at most one a tick.
    const auto frames = [&](double travel) {
        int n = 0;
        for (double t = 0; t < end; t = ChartMorph::nextFrame(t, travel, tick)) ++n;
        return n;
    };
    EXPECT_EQ(frames(100), 19);
    EXPECT_EQ(frames(6), 10); // a frame each 0.1 s (0.63 pixels): 9, and the end
    EXPECT_EQ(frames(0.2), 1);
}

TEST(ChartMorph, ProgressIsLinearOverTheDurationAndClamped) {
    const struct {
        double start, now, want;
    } cases[]{{10, 10, 0},
              {10, 10 + ChartMorph::duration / 2, 0.5},
              {10, 10 + ChartMorph::duration, 1},
              {10, 50, 1},
              {10, 9, 0},
              {10, kNaN, 1},
              {kNaN, 10, 1}};
    for (const auto& c : cases) EXPECT_NEAR(ChartMorph::progress(c.start, c.now), c.want, 1e-12) << c.start << " " << c.now;
}

// A series denser than two values a pixel column is laid out as its thinned series, peaks kept.
TEST(ChartMorph, DenseSeriesAreLaidOutThinned) {
    std::vector<double> week(2000, 0.1);
    week[1000] = 0.9;
    const QList<QPointF> pts = ChartMorph::points(week, QSizeF(200, 100));
    EXPECT_LE(pts.size(), 2 * 200 + 2);
    EXPECT_EQ(pts, StreamLine::points(StreamLine::decimate(week, 200), QSizeF(200, 100)));
    double top = 100;
    for (const QPointF& p : pts) top = std::min(top, p.y());
    EXPECT_DOUBLE_EQ(top, yOf(0.9));
    EXPECT_EQ(ChartMorph::points({0.1, 0.2}, QSizeF(200, 100)), StreamLine::points({0.1, 0.2}, QSizeF(200, 100)));
}
