#include "DesignTestSupport.h"
#include "design/charts/OLineChart.h"
#include "design/charts/StreamLine.h"
#include "design/paint/OBlur.h"
#include "design/paint/OPaint.h"
#include "design/paint/WideVectors.h"
#include "design/raster/OChartRaster.h"
#include "design/raster/OChartRasterPixels.h"
#include "design/raster/OStrokeRaster.h"
#include "design/tokens/OColor.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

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

// A value in [0, 1) from the generator's own bits (the same sequence with every library).
double unit(std::mt19937& rng) { return static_cast<double>(rng()) / 4294967296.0; }

// Lines of a history chart's kind across a layer of w x h pixels: a low, quiet one near the
// bottom, a middling one, noise over the whole height, spikes, and one starting and ending
// outside the layer.
std::vector<QPolygonF> randomLines(std::mt19937& rng, int w, int h) {
    std::vector<QPolygonF> lines;
    for (int kind = 0; kind < 5; ++kind) {
        QPolygonF line;
        const int n = 2 + static_cast<int>(unit(rng) * 150);
        const double x0 = kind == 4 ? -6 : 1.5, x1 = kind == 4 ? w + 6 : w - 1.5;
        for (int i = 0; i < n; ++i) {
            const double x = x0 + (x1 - x0) * i / (n - 1);
            double y = 0;
            switch (kind) {
            case 0: y = h - 3 - 4 * unit(rng); break;
            case 1: y = h * (0.5 + 0.2 * std::sin(i / 4.0)) + 2 * unit(rng); break;
            case 2: y = h * unit(rng); break;
            case 3: y = unit(rng) < 0.15 ? 2 + 3 * unit(rng) : h - 4; break;
            default: y = -4 + (h + 8) * unit(rng);
            }
            line << QPointF(x, y);
        }
        lines.push_back(line);
    }
    return lines;
}

// byteMul and over of premultiplied pixels, one channel at a time.
QRgb scaled(QRgb c, std::uint32_t a) {
    const auto ch = [a](int v) {
        const std::uint32_t t = static_cast<std::uint32_t>(v) * a;
        return static_cast<int>((t + (t >> 8) + 0x80) >> 8);
    };
    return qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), ch(qAlpha(c)));
}
QRgb over(QRgb src, QRgb dst) {
    const QRgb d = scaled(dst, 255u - static_cast<std::uint32_t>(qAlpha(src)));
    return qRgba(qRed(src) + qRed(d), qGreen(src) + qGreen(d), qBlue(src) + qBlue(d), qAlpha(src) + qAlpha(d));
}

// The blur's rule, plainly: one pass each way of the kernel of three box passes of half-width
// r, each sum divided by the kernel's total as a 16-bit product where the sums fit 16 bits.
void blurRule(std::vector<int>& img, int w, int h, double s) {
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * s * s + 1.0) / 2.0 - 0.5));
    if (r <= 0) return;
    std::vector<std::uint32_t> k{1};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<std::uint32_t> next(k.size() + 2 * static_cast<std::size_t>(r), 0);
        for (std::size_t i = 0; i < k.size(); ++i)
            for (int d = 0; d <= 2 * r; ++d) next[i + static_cast<std::size_t>(d)] += k[i];
        k = next;
    }
    std::uint32_t total = 0;
    for (std::uint32_t v : k) total += v;
    const auto divide = [total](std::uint32_t sum) {
        if (total * 255u < 65536u) return static_cast<int>(((sum + total / 2) & 0xffffu) * (65535u / total) >> 16);
        return static_cast<int>(std::min<std::uint32_t>((sum + total / 2) / total, 255u));
    };
    const auto at = [&](const std::vector<int>& v, int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0u : static_cast<std::uint32_t>(v[static_cast<std::size_t>(y * w + x)]);
    };
    std::vector<int> across(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t sum = 0;
            for (int t = 0; t <= 6 * r; ++t) sum += k[static_cast<std::size_t>(t)] * at(img, x + t - 3 * r, y);
            across[static_cast<std::size_t>(y * w + x)] = divide(sum);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t sum = 0;
            for (int t = 0; t <= 6 * r; ++t) sum += k[static_cast<std::size_t>(t)] * at(across, x, y + t - 3 * r);
            img[static_cast<std::size_t>(y * w + x)] = divide(sum);
        }
}

// The shadow's rule: the coverage moved down by dy and blurred by the blur's rule; from sigma 2
// on, reduced to half size first (each pixel the rounded mean of four, those beyond a ragged
// edge counting as zero), blurred at sigma / 2 there, and brought back up, each pixel three
// quarters of the nearer half-size pixel and one of the other each way (the edges repeat).
QImage shadowRule(const QImage& mask, double sigma, int dy) {
    const auto blur = blurRule;
    const int w = mask.width(), h = mask.height();
    const auto maskAt = [&](int x, int y) { return x < w && y < h ? static_cast<int>(mask.constScanLine(y)[x]) : 0; };
    QImage out(mask.size(), QImage::Format_Alpha8);
    out.fill(0);
    if (sigma < 2) {
        std::vector<int> moved(static_cast<std::size_t>(w * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (y - dy >= 0 && y - dy < h) moved[static_cast<std::size_t>(y * w + x)] = maskAt(x, y - dy);
        blur(moved, w, h, sigma);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.scanLine(y)[x] = static_cast<uchar>(moved[static_cast<std::size_t>(y * w + x)]);
        return out;
    }
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    std::vector<int> half(static_cast<std::size_t>(hw * hh));
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
            half[static_cast<std::size_t>(y * hw + x)] =
                (maskAt(2 * x, 2 * y) + maskAt(2 * x + 1, 2 * y) + maskAt(2 * x, 2 * y + 1) + maskAt(2 * x + 1, 2 * y + 1) + 2) /
                4;
    blur(half, hw, hh, sigma / 2);
    // Pixel 2i + 1 takes three of half-size pixel i and one of i + 1, pixel 2i + 2 the other
    // way round, pixel 0 half-size pixel 0 alone; the same down the rows.
    const auto halfAt = [&](int x, int y) {
        return half[static_cast<std::size_t>(std::clamp(y, 0, hh - 1) * hw + std::clamp(x, 0, hw - 1))];
    };
    const auto nearFar = [](int p, int n) -> std::pair<int, int> {
        if (p == 0) return {0, 0};
        const int i = (p - 1) / 2;
        return p % 2 ? std::pair{i, std::min(i + 1, n - 1)} : std::pair{std::min(i + 1, n - 1), i};
    };
    for (int y = 0; y < h; ++y) {
        const int from = y - dy;
        if (from < 0 || from >= 2 * hh) continue;
        const int sy = from / 2, ny = std::clamp(from % 2 ? sy + 1 : sy - 1, 0, hh - 1);
        for (int x = 0; x < w; ++x) {
            const auto [nx, fx] = nearFar(x, hw);
            const int sum = 3 * (3 * halfAt(nx, sy) + halfAt(fx, sy)) + 3 * halfAt(nx, ny) + halfAt(fx, ny);
            out.scanLine(y)[x] = static_cast<uchar>((sum + 8) >> 4);
        }
    }
    return out;
}

int differingPixels(const QImage& a, const QImage& b) {
    int differ = 0;
    const int bytes = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < bytes; ++x) differ += a.constScanLine(y)[x] != b.constScanLine(y)[x];
    return differ;
}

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
        style.lineColumns =
            OPaint::brushColours(QBrush(OPaint::linear(QPointF(0, 0), QPointF(size.width(), 0), colours)), {}, px, true);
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

// A morphing chart's layer changes size at every frame, and the raster keeps its buffers at the
// largest size drawn: each layer, drawn after taller, shorter, wider and narrower ones, is the
// layer a thread that never drew before makes (whose buffers are fresh).
TEST(ChartRaster, ALayerIsTheSameWhateverSizesWereDrawnBefore) {
    const QList<QColor> colours = oResolve(OColor::brandGradientColors(), false);
    for (const Shape& s : shapes())
        for (const double sigma : {1.0, 2.0 * s.dpr}) {
            const QPolygonF line = devicePolygon(s);
            const QSize px = pixels(s);
            const auto layer = [&](QSize size) {
                OChartRaster::Style style;
                style.lineWidth = 2 * s.dpr;
                const QRect rect(QPoint(0, 0), size);
                style.lineColumns = OPaint::brushColours(QBrush(OPaint::linear(QPointF(0, 0), QPointF(size.width(), 0), colours)),
                                                         {}, rect, true);
                QLinearGradient area(0, 0, 0, size.height());
                area.setColorAt(0, OPaint::withAlpha(colours.back(), 0.3));
                area.setColorAt(1, OPaint::withAlpha(colours.back(), 0.02));
                style.areaRows = OPaint::brushColours(QBrush(area), {}, rect, false);
                style.shadow = OPaint::withAlpha(colours.back(), 0.5).rgba();
                style.shadowSigma = sigma;
                style.shadowDy = static_cast<int>(std::lround(s.dpr));
                return OChartRaster::render(size, line, size.height() - 2.0, style).copy();
            };
            // Taller, shorter, wider, narrower, and back.
            const std::vector<QSize> sizes = {px + QSize(8, 20), px + QSize(8, 3), px + QSize(2, 12), px + QSize(8, 20),
                                              px + QSize(0, 1)};
            for (const QSize size : sizes) {
                SCOPED_TRACE(testing::Message() << s.name << ", sigma " << sigma << ", " << size.width() << "x" << size.height());
                const QImage got = layer(size);
                QImage fresh;
                std::thread([&] { fresh = layer(size); }).join();
                ASSERT_EQ(got.size(), fresh.size());
                EXPECT_EQ(ovra::test::compareImages(got, fresh).worst, 0);
            }
        }
}

// The shadow holds its rule to the bit, for random lines' coverage and random noise, at even
// and odd sizes, narrow and wide blurs, moved up, not at all and down.
TEST(ChartRaster, ShadowHoldsItsRuleExactly) {
    std::mt19937 rng(7);
    for (const QSize size : {QSize(120, 46), QSize(97, 31), QSize(64, 9), QSize(33, 60)})
        for (const double sigma : {0.6, 1.2, 2.0, 2.6, 4.4, 7.0}) {
            std::vector<QImage> masks;
            for (const QPolygonF& line : randomLines(rng, size.width(), size.height())) {
                QImage mask(size, QImage::Format_Alpha8);
                mask.fill(0);
                OStrokeRaster::stroke(mask, line, 1 + 3 * unit(rng));
                masks.push_back(mask);
            }
            QImage noise(size, QImage::Format_Alpha8);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    noise.scanLine(y)[x] = unit(rng) < 0.2 ? static_cast<uchar>(rng() & 255) : 0;
            masks.push_back(noise);
            for (std::size_t m = 0; m < masks.size(); ++m)
                for (const int dy : {-2, 0, 1, 3}) {
                    SCOPED_TRACE(testing::Message()
                                 << size.width() << "x" << size.height() << " sigma " << sigma << " mask " << m << " dy " << dy);
                    const QImage got = OChartRaster::shadowOf(masks[m], sigma, dy);
                    ASSERT_EQ(got.size(), size);
                    EXPECT_EQ(differingPixels(got, shadowRule(masks[m], sigma, dy)), 0);
                }
        }
}

// The one alpha blur of the kit (OBlur::blurAlpha, the shadow's blur) holds the same rule to
// the bit: narrow and wide kernels (sums of 16 and of 32 bits), odd sizes, and told which rows
// may hold anything, the same as told nothing.
TEST(ChartRaster, AlphaBlurHoldsItsRuleExactly) {
    std::mt19937 rng(11);
    for (const QSize size : {QSize(120, 46), QSize(37, 23), QSize(5, 70)})
        for (const double sigma : {0.3, 1.0, 1.6, 3.0, 5.5, 9.0}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " sigma " << sigma);
            QImage mask(size, QImage::Format_Alpha8);
            mask.fill(0);
            // Ink in a band of rows, the rows around it clear.
            const int top = size.height() / 3, bottom = top + std::max(1, size.height() / 4);
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < size.width(); ++x)
                    mask.scanLine(y)[x] = unit(rng) < 0.3 ? static_cast<uchar>(rng() & 255) : 0;
            std::vector<int> want(static_cast<std::size_t>(size.width() * size.height()));
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    want[static_cast<std::size_t>(y * size.width() + x)] = mask.constScanLine(y)[x];
            blurRule(want, size.width(), size.height(), sigma);
            QImage wanted(size, QImage::Format_Alpha8);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    wanted.scanLine(y)[x] = static_cast<uchar>(want[static_cast<std::size_t>(y * size.width() + x)]);
            QImage whole = mask.copy(), rows = mask.copy();
            OBlur::blurAlpha(whole, sigma);
            const OBlur::Rows reached = OBlur::blurAlpha(rows, sigma, {top, bottom});
            EXPECT_EQ(differingPixels(whole, wanted), 0);
            EXPECT_EQ(differingPixels(rows, wanted), 0);
            // Nothing outside the rows it says it reached.
            for (int y = 0; y < size.height(); ++y) {
                if (y < reached.top || y >= reached.bottom) {
                    for (int x = 0; x < size.width(); ++x) {
                        EXPECT_EQ(rows.constScanLine(y)[x], 0) << "row " << y;
                    }
                }
            }
        }
}

// Each composed pixel is its rule to the bit: the area's colour through its coverage, the
// shadow's tint through the shadow's coverage over it, the line's colour through the line's
// coverage over that, all over what the target held; for random lines over clear targets and
// over guides and gradients, at offsets that cut the layer on every side, with and without
// an area or a shadow.
TEST(ChartRaster, ComposedPixelsHoldTheirRuleExactly) {
    std::mt19937 rng(11);
    const QList<QColor> colours = oResolve(OColor::brandGradientColors(), false);
    int drawn = 0;
    for (const QSize size : {QSize(300, 56), QSize(151, 47), QSize(80, 30)})
        for (const QPolygonF& line : randomLines(rng, size.width(), size.height())) {
            const int variant = drawn++;
            OChartRaster::Style style;
            style.lineWidth = 1 + 3 * unit(rng);
            const QRect px(QPoint(0, 0), size);
            style.lineColumns =
                OPaint::brushColours(QBrush(OPaint::linear(QPointF(0, 0), QPointF(size.width(), 0), colours)), {}, px, true);
            if (variant % 4 != 1) {
                QLinearGradient area(0, 0, 0, size.height());
                area.setColorAt(0, OPaint::withAlpha(colours.back(), 0.3));
                area.setColorAt(1, OPaint::withAlpha(colours.back(), 0.02));
                style.areaRows = OPaint::brushColours(QBrush(area), {}, px, false);
            }
            if (variant % 5 != 2) style.shadow = OPaint::withAlpha(colours.back(), 0.3 + 0.6 * unit(rng)).rgba();
            style.shadowSigma = variant % 3 == 0 ? 1.0 + 0.5 * unit(rng) : 2 + 2 * unit(rng);
            style.shadowDy = static_cast<int>(unit(rng) * 3);
            const double base = size.height() - 3 * unit(rng);
            // The layer's parts by their own rules.
            QImage mask(size, QImage::Format_Alpha8);
            mask.fill(0);
            OStrokeRaster::stroke(mask, line, style.lineWidth);
            const QImage shade = shadowRule(mask, style.shadowSigma, style.shadowDy);
            const std::vector<float> cover = OChartRaster::areaCoverage(line, base, size.width(), size.height());
            const bool shadow = qAlpha(style.shadow) > 0;
            const auto layerPixel = [&](int x, int y) {
                QRgb c = 0;
                if (!style.areaRows.empty())
                    c = scaled(
                        style.areaRows[static_cast<std::size_t>(y)],
                        static_cast<std::uint32_t>(std::lround(cover[static_cast<std::size_t>(y * size.width() + x)] * 255)));
                if (shadow) {
                    const auto a = (static_cast<std::uint32_t>(qAlpha(style.shadow)) * shade.constScanLine(y)[x] + 127) / 255;
                    const auto ch = [a](int v) { return static_cast<int>((static_cast<std::uint32_t>(v) * a + 127) / 255); };
                    c = over(
                        qRgba(ch(qRed(style.shadow)), ch(qGreen(style.shadow)), ch(qBlue(style.shadow)), static_cast<int>(a)), c);
                }
                const QRgb lineColour =
                    style.lineColumns[std::min<std::size_t>(static_cast<std::size_t>(x), style.lineColumns.size() - 1)];
                return over(scaled(lineColour, mask.constScanLine(y)[x]), c);
            };
            for (const QPoint at : {QPoint(0, 0), QPoint(-9, -4), QPoint(7, 5)})
                for (const int under : {0, 1, 2}) {
                    SCOPED_TRACE(testing::Message()
                                 << "line " << variant << " at " << at.x() << "," << at.y() << " under " << under);
                    QImage target(size + QSize(3, -2), QImage::Format_ARGB32_Premultiplied);
                    target.fill(Qt::transparent);
                    {
                        QPainter p(&target);
                        if (under == 1)
                            for (int y = 4; y < target.height(); y += 9)
                                p.fillRect(QRect(0, y, target.width(), 1), QColor(120, 120, 140, 90));
                        if (under == 2) {
                            QLinearGradient g(0, 0, target.width(), target.height());
                            g.setColorAt(0, QColor(250, 250, 252));
                            g.setColorAt(1, QColor(20, 30, 40, 60));
                            p.fillRect(target.rect(), g);
                        }
                    }
                    QImage want = target.copy();
                    for (int y = 0; y < size.height(); ++y)
                        for (int x = 0; x < size.width(); ++x)
                            if (want.rect().contains(at + QPoint(x, y)))
                                want.setPixel(at + QPoint(x, y), over(layerPixel(x, y), want.pixel(at + QPoint(x, y))));
                    ASSERT_TRUE(OChartRaster::renderOnto(target, at, size, line, base, style));
                    EXPECT_EQ(differingPixels(target, want), 0);
                }
        }
}

// The wide loops (eight pixels, or four rows of the area's edge, at a time) give the narrow
// loops' bytes exactly: the line's coverage, the shadow, the area's coverage and the composed
// layer, alone and over a target (clear, one colour with guides, a gradient), for lines flat
// and steep, noisy and off the layer, with and without an area or a shadow, narrow and wide
// blurs, widths that are not whole groups of eight or thirty-two, and at pixel ratio 2.
TEST(ChartRaster, WideLoopsGiveTheNarrowLoopsBytes) {
    if (!wideVectors::available()) GTEST_SKIP() << "this processor has no wide vectors: only the narrow loops run here";
    struct Restore {
        ~Restore() { wideVectors::allow(true); }
    } restore;
    std::mt19937 rng(13);
    QPolygonF steep, flat, noisy, outside;
    for (int i = 0; i < 120; ++i) steep << QPointF(1.5 + i * 2.5, i % 2 ? 2.2 : 43.6);
    flat << QPointF(0.5, 20.25) << QPointF(300.5, 20.25);
    for (int i = 0; i < 60; ++i) noisy << QPointF(1.5 + i * 5.07, 46 * (0.5 + 0.3 * std::sin(i / 3.0)) + 4 * unit(rng));
    for (int i = 0; i < 40; ++i) outside << QPointF(-9 + i * 8.5, -5 + 56 * unit(rng));
    struct Case {
        std::string name;
        QPolygonF line;
        QSize size;
        double scale; // the pixel ratio: the line, its width and the shadow scaled by it
        bool area, shadow;
        double sigma;
    };
    const std::vector<Case> cases{
        {"steep", steep, {301, 46}, 1, true, true, 2},
        {"flat", flat, {301, 46}, 1, true, true, 2},
        {"noisy", noisy, {307, 46}, 1, true, true, 2},
        {"noisy, no shadow", noisy, {307, 46}, 1, true, false, 2},
        {"noisy, no area", noisy, {307, 46}, 1, false, true, 2},
        {"noisy, line alone", noisy, {307, 46}, 1, false, false, 2},
        {"steep, narrow shadow", steep, {301, 46}, 1, true, true, 1.2},
        {"noisy, wide shadow", noisy, {307, 46}, 1, true, true, 7},
        {"off the layer", outside, {309, 46}, 1, true, true, 2.6},
        {"narrower than a group", noisy.translated(-270, 0), {29, 46}, 1, true, true, 2},
        {"noisy, pixel ratio 2", noisy, {613, 92}, 2, true, true, 2},
        {"steep, pixel ratio 2", steep, {603, 92}, 2, true, true, 2},
    };
    const QList<QColor> colours = oResolve(OColor::brandGradientColors(), false);
    const auto draw = [&](const Case& c) {
        const QPolygonF line = QTransform::fromScale(c.scale, c.scale).map(c.line);
        const QRect px(QPoint(0, 0), c.size);
        OChartRaster::Style style;
        style.lineWidth = 2 * c.scale;
        style.lineColumns =
            OPaint::brushColours(QBrush(OPaint::linear(QPointF(0, 0), QPointF(c.size.width(), 0), colours)), {}, px, true);
        if (c.area) {
            QLinearGradient area(0, 0, 0, c.size.height());
            area.setColorAt(0, OPaint::withAlpha(colours.back(), 0.3));
            area.setColorAt(1, OPaint::withAlpha(colours.back(), 0.02));
            style.areaRows = OPaint::brushColours(QBrush(area), {}, px, false);
        }
        if (c.shadow) style.shadow = OPaint::withAlpha(colours.back(), 0.5).rgba();
        style.shadowSigma = c.sigma * c.scale;
        style.shadowDy = static_cast<int>(c.scale);
        const double base = c.size.height() - 0.5;
        std::vector<QImage> out;
        QImage mask(c.size, QImage::Format_Alpha8);
        mask.fill(0);
        OStrokeRaster::stroke(mask, line, style.lineWidth);
        out.push_back(mask);
        out.push_back(OChartRaster::shadowOf(mask, style.shadowSigma, style.shadowDy).copy());
        const std::vector<float> cover = OChartRaster::areaCoverage(line, base, c.size.width(), c.size.height());
        QImage area(c.size, QImage::Format_Alpha8);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                area.scanLine(y)[x] =
                    static_cast<uchar>(std::lround(cover[static_cast<std::size_t>(y * c.size.width() + x)] * 255));
        out.push_back(area);
        out.push_back(OChartRaster::render(c.size, line, base, style).copy());
        for (const int under : {1, 2}) {
            QImage target(c.size + QSize(5, 0), QImage::Format_ARGB32_Premultiplied);
            if (under == 1) {
                target.fill(QColor(250, 250, 252));
                QPainter p(&target);
                for (int y = 4; y < target.height(); y += 9) p.fillRect(QRect(0, y, target.width(), 1), QColor(120, 120, 140));
            } else {
                target.fill(Qt::transparent);
                QPainter p(&target);
                QLinearGradient g(0, 0, target.width(), target.height());
                g.setColorAt(0, QColor(250, 250, 252));
                g.setColorAt(1, QColor(20, 30, 40, 60));
                p.fillRect(target.rect(), g);
            }
            EXPECT_TRUE(
                OChartRaster::renderOnto(target, QPoint(under == 1 ? 0 : 3, under == 1 ? 0 : -2), c.size, line, base, style));
            out.push_back(target);
        }
        // The layer over one colour, as a chart on its card's surface lays its guide rows.
        QImage overColour = OChartRaster::render(c.size, line, base, style).copy();
        for (int y = 0; y < overColour.height(); ++y)
            chartPixels::overColour(reinterpret_cast<std::uint32_t*>(overColour.scanLine(y)), overColour.width(),
                                    qPremultiply(qRgba(250, 250, 252, 255 - 9 * (y % 20))));
        out.push_back(overColour);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wideVectors::allow(false);
        ASSERT_FALSE(wideVectors::inUse());
        const std::vector<QImage> narrow = draw(c);
        wideVectors::allow(true);
        ASSERT_TRUE(wideVectors::inUse());
        const std::vector<QImage> wide = draw(c);
        const char* const parts[] = {"line", "shadow", "area", "layer", "over guides", "over a gradient", "over a colour"};
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            SCOPED_TRACE(parts[i]);
            ASSERT_EQ(wide[i].size(), narrow[i].size());
            EXPECT_EQ(differingPixels(wide[i], narrow[i]), 0);
        }
    }
}
