#include "DesignTestSupport.h"
#include "design/OBlur.h"
#include "design/OChartRaster.h"
#include "design/OColor.h"
#include "design/OLineChart.h"
#include "design/OPaint.h"
#include "design/OStrokeRaster.h"
#include "design/StreamLine.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace ovra;

namespace {

struct Shape {
    std::string name;
    std::vector<double> values;
    QSizeF size;
    qreal dpr;
};

// Chart shapes the history rows show: flat, slanted, a lone spike, a minute of noisy values,
// at pixel ratio 1 and 2, and a width that ends inside a pixel.
std::vector<Shape> shapes() {
    std::vector<double> noisy, spike(60, 0.1);
    for (int i = 0; i < 60; ++i) noisy.push_back(0.45 + 0.25 * std::sin(i / 3.0) + 0.2 * std::sin(i * 2.7));
    spike[31] = 0.95;
    std::vector<double> slanted;
    for (int i = 0; i < 60; ++i) slanted.push_back(0.05 + 0.9 * i / 59.0);
    return {
        {"flat", std::vector<double>(60, 0.5), {300, 46}, 1},
        {"slanted", slanted, {300, 46}, 1},
        {"spike", spike, {300, 46}, 1},
        {"noisy minute", noisy, {300, 46}, 1},
        {"noisy minute, pixel ratio 2", noisy, {300, 46}, 2},
        {"spike, pixel ratio 2", spike, {300, 46}, 2},
        {"noisy minute, ragged width", noisy, {299.6, 46}, 1},
    };
}


QImage clearImage(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QPolygonF devicePolygon(const Shape& s) {
    const QPainterPath line = StreamLine::path(StreamLine::points(s.values, s.size), s.size.height(), false);
    return OChartRaster::flatten(line, QTransform::fromScale(s.dpr, s.dpr));
}

QSize pixels(const Shape& s) { return (s.size * s.dpr).toSize() + QSize(1, 1); }

} // namespace

// The area covered column by column from the flattened curve is Qt's antialiased fill of the
// closed curve, pixel for pixel within a few levels.
TEST(ChartRaster, AreaMatchesQtsFillOfTheClosedCurve) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const QSize px = pixels(s);
        QImage want = clearImage(px);
        {
            QPainter p(&want);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(s.dpr, s.dpr);
            p.fillPath(StreamLine::path(StreamLine::points(s.values, s.size), s.size.height(), true), Qt::black);
        }
        const std::vector<float> cover =
            OChartRaster::areaCoverage(devicePolygon(s), s.size.height() * s.dpr, px.width(), px.height());
        ASSERT_EQ(cover.size(), static_cast<std::size_t>(px.width() * px.height()));
        QImage got = clearImage(px);
        for (int y = 0; y < px.height(); ++y)
            for (int x = 0; x < px.width(); ++x)
                got.setPixel(
                    x, y,
                    qRgba(0, 0, 0, static_cast<int>(std::lround(cover[static_cast<std::size_t>(y * px.width() + x)] * 255))));
        const auto d = ovra::test::compareImages(got, want);
        EXPECT_GT(d.mass, 0);
        EXPECT_LE(d.worst, 32);       // an edge pixel on a steep flank differs by an eighth at most
        EXPECT_LT(d.relative, 0.003); // and the area carries the same ink
    }
}

// The shadow blurred from the line's own coverage, reduced to half size, is the shadow drawn as
// before: the line stroked again at half size, blurred, tinted and scaled back up.
TEST(ChartRaster, ShadowMatchesTheBlurOfTheLineStrokedAgain) {
    const QColor colour = OPaint::withAlpha(QColor(90, 120, 240), 0.5);
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const double width = 2 * s.dpr, radius = 4 * s.dpr;
        const int dy = static_cast<int>(std::lround(s.dpr));
        const int pad = OBlur::reach(radius) + 2;
        const QSize px = pixels(s) + QSize(2 * pad, 2 * pad);
        const QPolygonF line = devicePolygon(s).translated(pad, pad);
        QImage want = clearImage(px);
        {
            QPainter p(&want);
            QPainterPath path;
            path.addPolygon(line);
            OPaint::drawShadowOf(
                p, line.boundingRect().adjusted(-width, -width, width, width),
                [&](QPainter& mp) {
                    ASSERT_TRUE(
                        OStrokeRaster::strokePath(mp, path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)));
                },
                OShadowLayer{colour, radius, {0, static_cast<double>(dy)}});
        }
        QImage mask(px, QImage::Format_Alpha8);
        mask.fill(0);
        OStrokeRaster::stroke(mask, line, width);
        const QImage got = OBlur::tinted(OChartRaster::shadowOf(mask, radius / 2, dy), colour);
        const auto d = ovra::test::compareImages(got, want);
        EXPECT_GT(d.mass, 0);
        EXPECT_LE(d.worst, 12);      // 5% of the shadow's full strength
        EXPECT_LT(d.relative, 0.08); // a soft shadow's ink, spread a little wider or narrower
    }
}

// A whole history chart composed in one layer looks as the chart drawn by the general path:
// the area's fill through Qt, the shadow's line stroked again and blurred, the line stroked by
// the line raster (by Qt where that declines); also under
// a moved and scaled painter. A painter it cannot follow (rotated) gets the general path itself.
TEST(ChartRaster, ComposedChartMatchesTheLayersDrawnOneByOne) {
    const QList<QColor> colours = oResolve(OColor::brandGradientColors(), false);
    const QColor last = colours.back();
    const OLineChart::Options options{.fill = true, .lineWidth = 2};
    const std::vector<std::pair<std::string, QTransform>> transforms{
        {"", {}},
        {", moved and scaled", QTransform::fromTranslate(3.5, 1.25).scale(0.9, 0.9)},
        {", rotated", QTransform().rotate(2)}};
    for (const Shape& s : shapes())
        for (const auto& [how, transform] : transforms) {
            SCOPED_TRACE(s.name + how);
            const QSize px = (s.size * s.dpr).toSize();
            QImage got(px, QImage::Format_ARGB32_Premultiplied), want(px, QImage::Format_ARGB32_Premultiplied);
            for (QImage* img : {&got, &want}) img->setDevicePixelRatio(s.dpr), img->fill(Qt::transparent);
            {
                QPainter p(&got);
                p.setTransform(transform);
                OLineChart::paintChart(p, s.size, s.values, colours, options, false);
            }
            {
                QPainter p(&want);
                p.setRenderHint(QPainter::Antialiasing);
                p.setTransform(transform);
                const double w = s.size.width(), h = s.size.height();
                const QList<QPointF> pts = StreamLine::points(s.values, s.size);
                QLinearGradient area(0, 0, 0, h);
                area.setColorAt(0, OPaint::withAlpha(last, 0.30));
                area.setColorAt(1, OPaint::withAlpha(last, 0.02));
                OPaint::fillPathInline(p, StreamLine::path(pts, h, true), area);
                const QPainterPath line = StreamLine::path(pts, h, false);
                OPaint::drawShadowOf(
                    p, QRectF(QPointF(0, 0), s.size).adjusted(-2, -2, 2, 2),
                    [&](QPainter& mp) {
                        const QPen black(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                        if (!OStrokeRaster::strokePath(mp, line, black)) mp.strokePath(line, black);
                    },
                    OShadowLayer{OPaint::withAlpha(last, 0.5), 4, {0, 1}});
                const QPen pen(QBrush(OPaint::linear(QPointF(0, 0), QPointF(w, 0), colours)), 2, Qt::SolidLine, Qt::RoundCap,
                               Qt::RoundJoin);
                if (!OStrokeRaster::strokePath(p, line, pen)) OPaint::strokePathInline(p, line, pen);
            }
            const auto d = ovra::test::compareImages(got, want);
            EXPECT_GT(d.mass, 0);
            // The line now follows the curve as closely as the area's edge: at a spike's tip an edge
            // pixel of it may differ by a third, as between the line raster and Qt's stroke.
            EXPECT_LE(d.worst, 96);
            EXPECT_LT(d.relative, 0.05);
        }
}

// Composed straight over an image's pixels, the layer gives exactly what drawing it there
// through a painter gives: over a translucent and an opaque background, at the image's
// corner and partly outside it on every side.
TEST(ChartRaster, ComposedOntoAnImageMatchesTheLayerDrawnThere) {
    const QList<QColor> colours = oResolve(OColor::brandGradientColors(), false);
    for (const Shape& s : shapes()) {
        const QPolygonF line = devicePolygon(s);
        const QSize size = pixels(s) + QSize(8, 12);
        OChartRaster::Style style;
        style.lineWidth = 2 * s.dpr;
        const QRect px(QPoint(0, 0), size);
        style.lineColumns = OPaint::brushColours(QBrush(OPaint::linear(QPointF(0, 0), QPointF(size.width(), 0), colours)), {}, px, true);
        QLinearGradient area(0, 0, 0, size.height());
        area.setColorAt(0, OPaint::withAlpha(colours.back(), 0.3));
        area.setColorAt(1, OPaint::withAlpha(colours.back(), 0.02));
        style.areaRows = OPaint::brushColours(QBrush(area), {}, px, false);
        style.shadow = OPaint::withAlpha(colours.back(), 0.5).rgba();
        style.shadowSigma = s.dpr;
        style.shadowDy = static_cast<int>(std::lround(s.dpr));
        const double base = s.size.height() * s.dpr;
        for (const QPoint at : {QPoint(0, 0), QPoint(-7, -5), QPoint(9, 14)})
            for (const bool opaque : {false, true}) {
                SCOPED_TRACE(testing::Message() << s.name << " at " << at.x() << "," << at.y() << (opaque ? " opaque" : ""));
                QImage want(size - QSize(4, 6), QImage::Format_ARGB32_Premultiplied);
                want.fill(Qt::transparent);
                {
                    QPainter p(&want);
                    QLinearGradient under(0, 0, want.width(), want.height());
                    under.setColorAt(0, opaque ? QColor(250, 250, 252) : QColor(20, 30, 40, 40));
                    under.setColorAt(1, opaque ? QColor(24, 27, 42) : QColor(200, 100, 0, 120));
                    p.fillRect(want.rect(), under);
                    for (int y = 3; y < want.height(); y += 11) p.fillRect(QRect(0, y, want.width(), 1), QColor(0, 0, 0, 30));
                }
                QImage got = want.copy();
                const QImage layer = OChartRaster::render(size, line, base, style);
                {
                    QPainter p(&want);
                    p.drawImage(at, layer);
                }
                ASSERT_TRUE(OChartRaster::renderOnto(got, at, size, line, base, style));
                const auto d = ovra::test::compareImages(got, want);
                EXPECT_EQ(d.worst, 0);
            }
    }
}
