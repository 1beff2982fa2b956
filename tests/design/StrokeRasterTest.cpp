#include "DesignTestSupport.h"
#include "design/charts/StreamLine.h"
#include "design/paint/OPaint.h"
#include "design/raster/OStrokeRaster.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>

using namespace ovra;

namespace {

QImage clearImage(QSize size, qreal dpr = 1) {
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

} // namespace

// The line drawn from distances looks as Qt's own antialiased stroke of the same path: flat,
// slanted, steep, a sharp turn, a chart's smooth curve, a dash shorter than its width, thin and wide, under a
// moved and scaled painter and into an image of a higher pixel ratio.
TEST(StrokeRaster, MatchesQtsStrokeOfTheSamePath) {
    struct Case {
        std::string name;
        QPainterPath path;
        double width;
        QTransform transform;
        qreal dpr;
    };
    const auto polyline = [](std::initializer_list<QPointF> points) {
        QPainterPath p;
        bool first = true;
        for (const QPointF& pt : points) {
            if (first)
                p.moveTo(pt);
            else
                p.lineTo(pt);
            first = false;
        }
        return p;
    };
    std::vector<double> values;
    for (int i = 0; i < 60; ++i) values.push_back(0.45 + 0.4 * std::sin(i / 3.0));
    const QPainterPath curve = StreamLine::path(StreamLine::points(values, QSizeF(300, 46)), 46, false);
    QPainterPath dot;
    dot.moveTo(40, 20);
    dot.lineTo(40.5, 20.25);
    const std::vector<Case> cases{
        {"flat", polyline({{10, 20.5}, {290, 20.5}}), 2, {}, 1},
        {"flat between rows", polyline({{10, 20}, {290, 20}}), 2, {}, 1},
        {"slanted", polyline({{10, 40}, {290, 8}}), 2, {}, 1},
        {"steep", polyline({{100, 2}, {112, 44}}), 2, {}, 1},
        {"sharp turn", polyline({{20, 40}, {60, 6}, {100, 40}}), 3, {}, 1},
        {"chart curve", curve, 2, {}, 1},
        {"chart curve, moved and scaled", curve, 2, QTransform::fromTranslate(3.5, 2).scale(0.9, 0.9), 1},
        {"chart curve, pixel ratio 2", curve, 2, {}, 2},
        {"short dash", dot, 4, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPen pen(QColor(60, 130, 220), c.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QImage got = clearImage({300, 46}, c.dpr), want = clearImage({300, 46}, c.dpr);
        {
            QPainter p(&got);
            p.setTransform(c.transform);
            ASSERT_TRUE(OStrokeRaster::strokePath(p, c.path, pen));
        }
        {
            QPainter p(&want);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.transform);
            p.strokePath(c.path, pen);
        }
        const auto d = ovra::test::compareImages(got, want);
        EXPECT_GT(d.mass, 0);
        EXPECT_LE(d.worst, 96);      // an edge pixel differs by at most about a third
        EXPECT_LT(d.relative, 0.08); // and the line carries the same ink
    }
}

// Its colours are those of the pen's gradient across the chart, translucency included.
TEST(StrokeRaster, TakesTheGradientsColoursColumnByColumn) {
    const QPainterPath path = [] {
        QPainterPath p;
        p.moveTo(4, 10.5);
        p.lineTo(196, 10.5);
        return p;
    }();
    QLinearGradient g(QPointF(0, 0), QPointF(200, 0));
    g.setColorAt(0, QColor(255, 0, 0));
    g.setColorAt(0.5, QColor(0, 255, 0, 128));
    g.setColorAt(1, QColor(0, 0, 255));
    const QPen pen(QBrush(g), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QImage got = clearImage({200, 21}), want = clearImage({200, 21});
    {
        QPainter p(&got);
        ASSERT_TRUE(OStrokeRaster::strokePath(p, path, pen));
    }
    {
        QPainter p(&want);
        p.setRenderHint(QPainter::Antialiasing);
        p.strokePath(path, pen);
    }
    for (const int x : {10, 60, 100, 140, 190}) {
        SCOPED_TRACE(x);
        const QRgb a = got.pixel(x, 10), b = want.pixel(x, 10);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 6);
        EXPECT_LE(std::abs(qAlpha(a) - qAlpha(b)), 3);
    }
}

// Anything it does not draw the same way is left to the caller, untouched.
TEST(StrokeRaster, DeclinesWhatItCannotDrawAlike) {
    QPainterPath path;
    path.moveTo(10, 10);
    path.lineTo(90, 30);
    QRadialGradient radial(QPointF(50, 20), 40);
    radial.setColorAt(0, Qt::red);
    radial.setColorAt(1, Qt::blue);
    QLinearGradient vertical(QPointF(0, 0), QPointF(0, 40));
    vertical.setColorAt(0, Qt::red);
    vertical.setColorAt(1, Qt::blue);
    struct Case {
        std::string name;
        QPen pen;
        QTransform transform;
    };
    const std::vector<Case> cases{
        {"square cap", QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin), {}},
        {"miter join", QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin), {}},
        {"dashed", QPen(Qt::black, 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin), {}},
        {"radial gradient", QPen(QBrush(radial), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), {}},
        {"top to bottom gradient", QPen(QBrush(vertical), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), {}},
        {"rotated painter", QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), QTransform().rotate(20)},
        {"stretched painter", QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), QTransform::fromScale(2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img = clearImage({100, 40});
        {
            QPainter p(&img);
            p.setTransform(c.transform);
            EXPECT_FALSE(OStrokeRaster::strokePath(p, path, c.pen));
        }
        EXPECT_EQ(img.pixel(50, 20), 0u);
    }
}

// Each pixel holds exactly the coverage its rule gives: the largest over the segments of
// half the width plus half a pixel less the distance of its centre to the segment, reckoned
// in single precision, 0 to 255 rounded; also where the pixels are worked out several at a
// time (short flat, steep and slanted segments, a lone dot, points off the mask, random lines).
TEST(StrokeRaster, EachPixelHoldsItsRulesCoverageExactly) {
    const auto rule = [](QSize size, const QPolygonF& line, double width) {
        QImage want(size, QImage::Format_Alpha8);
        want.fill(0);
        const float reach = static_cast<float>(width / 2 + 0.5);
        for (qsizetype i = 0; i < std::max<qsizetype>(1, line.size() - 1); ++i) {
            const QPointF a = line[i], b = line.size() == 1 ? a : line[i + 1];
            const double dx = b.x() - a.x(), dy = b.y() - a.y(), len2 = dx * dx + dy * dy;
            const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
            const float inv = len2 > 0 ? static_cast<float>(1 / len2) : 0.0f;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const float cx = static_cast<float>(x) - (static_cast<float>(a.x()) - 0.5f);
                    const float cy = static_cast<float>(y) - (static_cast<float>(a.y()) - 0.5f);
                    const float t = std::clamp((cx * fdx + cy * fdy) * inv, 0.0f, 1.0f);
                    const float ex = cx - t * fdx, ey = cy - t * fdy;
                    const float c = std::clamp(reach - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
                    uchar& px = want.scanLine(y)[x];
                    px = std::max(px, static_cast<uchar>(c * 255 + 0.5f));
                }
        }
        return want;
    };
    QPolygonF wave;
    for (int i = 0; i <= 200; ++i) wave << QPointF(2 + i * 0.7, 20 + 12 * std::sin(i * 0.21) + 3 * std::sin(i * 1.3));
    // Random polylines of a chart's kind, many short segments running left to right, and of
    // no kind, back and forth across the mask and beyond its edges.
    std::mt19937 rng(5);
    const auto unit = [&rng] { return static_cast<double>(rng()) / 4294967296.0; };
    QPolygonF chart, scribble;
    for (double x = -2; x < 152; x += 0.3 + 2 * unit()) chart << QPointF(x, 4 + 38 * unit());
    for (int i = 0; i < 40; ++i) scribble << QPointF(-10 + 170 * unit(), -6 + 58 * unit());
    const std::vector<std::tuple<std::string, QPolygonF, double>> cases{
        {"random chart", chart, 1 + 4 * unit()},
        {"random scribble", scribble, 0.5 + 3 * unit()},
        {"wave", wave, 2},
        {"wave, wide", wave, 5.5},
        {"flat", QPolygonF{QPointF(3.3, 10.2), QPointF(90.7, 11.1)}, 2},
        {"steep", QPolygonF{QPointF(20.4, 1.3), QPointF(23.9, 44.6)}, 3},
        {"slanted", QPolygonF{QPointF(5, 40), QPointF(60.5, 3.25)}, 1.5},
        {"dot", QPolygonF{QPointF(40.5, 20.25)}, 4},
        {"off the edges", QPolygonF{QPointF(-6, 30), QPointF(70, -4), QPointF(160, 50)}, 3},
    };
    const QSize size(150, 46);
    for (const auto& [name, line, width] : cases) {
        SCOPED_TRACE(name);
        QImage got(size, QImage::Format_Alpha8);
        got.fill(0);
        OStrokeRaster::stroke(got, line, width);
        const QImage want = rule(size, line, width);
        int differ = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) differ += got.constScanLine(y)[x] != want.constScanLine(y)[x];
        EXPECT_EQ(differ, 0);
    }
}
