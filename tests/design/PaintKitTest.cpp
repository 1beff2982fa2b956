/*
 * Paints shapes, shadows, symbols and text into small in-memory images and checks the pixels or
 * paths that come out. Some tests compare pixels with positions worked out by hand; others draw
 * the same thing a second way, through Qt itself or through a cached path, and bound the largest
 * channel difference. Painters sit in inner blocks or are ended by hand so that drawing is
 * finished before an image is read or converted. The blur cache, the frame clock and the symbol
 * registry are reached through static calls and outlive a single test, so a test that counts cache
 * entries clears the cache first and the one that pins the clock releases it. The widget and font
 * tests need a QApplication to exist before they run.
 */
#include "DesignTestSupport.h"
#include "design/controls/AppBackground.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OBlur.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/paint/OText.h"
#include "design/symbols/OSymbol.h"
#include "design/symbols/OSymbolPen.h"
#include "design/symbols/OSymbolRegistry.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

using namespace ovra;
using ovra::test::channelDistance;

namespace {

// A square, fully transparent image. The fill is required: QImage leaves the pixels of a new image
// uninitialised, and the tests read alpha 0 as "nothing drawn here".
QImage canvas(int side = 200) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The pixel at a clockwise fraction of a turn from 3 o'clock, at distance d from the centre.
QColor at(const QImage& img, double fraction, double d) {
    // Image y grows downwards, so a growing angle moves clockwise on screen. On a 200 px canvas,
    // fraction 0.25 at distance 80 gives (100, 180), which is 6 o'clock.
    const double a = fraction * 2 * std::numbers::pi;
    const double c = img.width() / 2.0;
    // The cast cuts to whole pixels, so a sample can lie up to one pixel from the exact point. The
    // distance must stay below half the side, or the point falls outside the image.
    return img.pixelColor(static_cast<int>(c + d * std::cos(a)), static_cast<int>(c + d * std::sin(a)));
}

} // namespace

TEST(PaintKit, ArcsRunClockwiseFromThreeOClock) {
    QImage img = canvas();
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The box gives a circle of radius 80 around (100, 100), and a 10 px pen covers distances
        // 75 to 85, so samples at 80 hit the middle of the stroke. Flat caps matter: round ones
        // would add ink beyond both ends.
        OPaint::strokeArc(p, QRectF(20, 20, 160, 160), 0.0, 0.25, 10, Qt::red, Qt::FlatCap);
    }
    EXPECT_GT(at(img, 0.125, 80).alpha(), 200); // lower right: inside the arc
    EXPECT_GT(at(img, 0.24, 80).alpha(), 200);
    EXPECT_EQ(at(img, 0.875, 80).alpha(), 0); // upper right: outside
    EXPECT_EQ(at(img, 0.5, 80).alpha(), 0);
    // The arc runs from (100, 50) to (50, 100), so the x of its start and the y of its end are
    // both 100. Run the other way, it would end at y 0.
    const QPainterPath path = OPaint::arc(QRectF(0, 0, 100, 100), 0, 0.25);
    EXPECT_NEAR(path.pointAtPercent(0).x(), 100, 1e-6);
    EXPECT_NEAR(path.pointAtPercent(1).y(), 100, 1e-6); // ends at 6 o'clock
}

TEST(PaintKit, ArcOfNonSquareRectUsesTheInscribedCircle) {
    // A full turn in a 200 by 100 rectangle must be a circle of the shorter side, 100 px across
    // and centred at x 100, not an ellipse 200 px wide.
    const QRectF box = OPaint::arc(QRectF(0, 0, 200, 100), 0, 1).boundingRect();
    EXPECT_NEAR(box.width(), 100, 0.5);
    EXPECT_NEAR(box.center().x(), 100, 0.5);
}

TEST(PaintKit, ConicGradientRunsClockwise) {
    QImage img = canvas();
    {
        QPainter p(&img);
        const QGradientStops stops{{0.0, QColor(255, 0, 0)}, {1.0, QColor(0, 0, 255)}};
        p.fillRect(img.rect(), OPaint::conic(QPointF(100, 100), 0.0, stops));
    }
    // The samples keep 3% of a turn away from the seam, where the last colour meets the first. At
    // 0.03 red is still about 247, and at 0.97 blue has reached about 247, both clear of the 230
    // limit.
    const QColor justAfter = at(img, 0.03, 60);
    const QColor quarter = at(img, 0.25, 60);
    const QColor justBefore = at(img, 0.97, 60);
    EXPECT_GT(justAfter.red(), 230);
    EXPECT_GT(justBefore.blue(), 230);
    // At 0.25 the mix is 255 * 0.75 = 191 red and 255 * 0.25 = 64 blue. An anticlockwise gradient
    // would swap the two.
    EXPECT_NEAR(quarter.red(), 191, 12); // a quarter of the way from red to blue
    EXPECT_NEAR(quarter.blue(), 64, 12);
    // A start fraction turns the seam clockwise: starting at 6 o'clock makes 7 o'clock red.
    QImage turned = canvas();
    {
        QPainter p(&turned);
        p.fillRect(turned.rect(), OPaint::conic(QPointF(100, 100), 0.25, {{0.0, QColor(255, 0, 0)}, {1.0, QColor(0, 0, 255)}}));
    }
    // With the seam at 0.25, a sample at 0.28 lies 0.03 into the sweep and is red, while 0.22 lies
    // 0.97 into it and is blue.
    EXPECT_GT(at(turned, 0.28, 60).red(), 230);
    EXPECT_GT(at(turned, 0.22, 60).blue(), 230);
}

TEST(PaintKit, ContinuousCornersStayInsideTheRectangle) {
    const QRectF r(10, 10, 100, 60);
    const QPainterPath path = OPaint::continuousRect(r, 12);
    EXPECT_NEAR(path.boundingRect().left(), 10, 1e-6);
    EXPECT_NEAR(path.boundingRect().bottom(), 70, 1e-6);
    // One pixel in from a corner on both axes is inside the bounding rectangle but outside the
    // rounded outline. The point (60, 10.5) below shows that the middle of the top edge is not
    // pulled in as well.
    EXPECT_FALSE(path.contains(QPointF(11, 11)));
    EXPECT_FALSE(path.contains(QPointF(109, 69)));
    EXPECT_TRUE(path.contains(QPointF(60, 40)));
    EXPECT_TRUE(path.contains(QPointF(60, 10.5)));
    // A smooth corner leaves the straight edge 1.53 radii from the corner, not at one radius.
    EXPECT_NEAR(path.elementAt(0).x, 10 + 1.52866483 * 12, 1e-6);
    // The first path element is the start of the top edge, at x = 10 + 18.34 = 28.34 and y = 10.
    // This ties the check to the order in which the outline is built: starting it elsewhere fails
    // here even if the shape is the same.
    EXPECT_NEAR(path.elementAt(0).y, 10, 1e-6);
    // Too large a radius becomes a capsule; a non-finite one does not poison the path.
    EXPECT_NEAR(OPaint::continuousRect(r, 500).boundingRect().height(), 60, 1e-6);
    EXPECT_FALSE(OPaint::continuousRect(r, std::nan("")).isEmpty());
    // A rectangle without width gives an empty path, unlike the bad radius above, which must still
    // give a shape.
    EXPECT_TRUE(OPaint::continuousRect(QRectF(0, 0, 0, 10), 4).isEmpty());
}

TEST(PaintKit, ShadowsAreBlurredOnceAndFallBelowTheShape) {
    // The cache may hold blurs from tests that ran earlier in the process, and the count below is
    // absolute, so it has to start from nothing.
    OBlur::clearCache();
    QPainterPath shape;
    shape.addRect(60, 60, 80, 40);
    QImage img = canvas();
    // The same shape and layer are drawn twice. A second cache entry would mean that the second
    // draw did not find the first one's blur.
    for (int i = 0; i < 2; ++i) {
        QPainter p(&img);
        OPaint::drawShadow(p, shape, OShadowLayer{QColor(0, 0, 0, 128), 16, {0, 20}});
    }
    EXPECT_EQ(OBlur::cacheSize(), 1);
    // The shape spans y 60 to 100 and its shadow is moved down by 20, to 80 to 120 before
    // blurring. Row 115 is inside that span while row 50 is 30 px above it, so the lower pixel
    // must be darker.
    EXPECT_GT(img.pixelColor(100, 115).alpha(), img.pixelColor(100, 50).alpha());
    EXPECT_GT(img.pixelColor(100, 112).alpha(), 0); // below the shape's edge
    EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
}

TEST(PaintKit, ShadowEffectDrawsOutsideTheWidgetWithoutMovingIt) {
    QWidget parent;
    parent.setAutoFillBackground(false);
    auto* child = new QWidget(&parent);
    // The child covers rows 50 to 109, so the sample at row 118 is parent area that only the
    // shadow can darken.
    child->setGeometry(50, 50, 100, 60);
    child->setAutoFillBackground(true);
    QPalette pal = child->palette();
    pal.setColor(QPalette::Window, Qt::white);
    child->setPalette(pal);
    auto* fx = new OShadowEffect(child);
    fx->setShadow(OShadow{20, 10, 0.5});
    // The widget takes ownership of the effect, so nothing here deletes it.
    child->setGraphicsEffect(fx);
    const QImage img = ovra::test::renderWidget(parent, QSize(200, 200), Qt::white);
    EXPECT_EQ(child->geometry(), QRect(50, 50, 100, 60));
    EXPECT_LT(img.pixelColor(100, 118).lightness(), 250); // shadow under the child
    // The child's own white lies over its shadow: inside the widget the shadow must not show
    // through.
    EXPECT_EQ(img.pixelColor(100, 80).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(img.pixelColor(5, 5).rgb(), QColor(Qt::white).rgb());
}

TEST(PaintKit, FrameClockCanBePinned) {
    OFrameClock::pin(12.5);
    EXPECT_DOUBLE_EQ(OFrameClock::now(), 12.5);
    // Releasing the pin is part of the check and also needed afterwards: left pinned, the clock
    // would stand at 12.5 for whatever runs later in the process.
    OFrameClock::pin(std::nullopt);
    const double a = OFrameClock::now();
    // Two readings may fall on the same instant, so the later one is only required not to go back.
    EXPECT_GE(OFrameClock::now(), a);
    EXPECT_FALSE(OFrameClock::pinned());
}

TEST(PaintKit, TickerRunsOnlyWhileVisibleAndActive) {
    QWidget w;
    // The widget counts as visible, and gets its show and hide events, without a window appearing
    // on the screen.
    w.setAttribute(Qt::WA_DontShowOnScreen);
    bool active = true;
    // The flag is captured by reference, so changing it later changes what the ticker is told when
    // it asks again.
    auto* ticker = new OTicker(&w, [&] { return active; });
    ticker->kick();
    EXPECT_FALSE(ticker->running()); // hidden
    w.show();
    // No kick comes between show and this check: becoming visible is enough to start a ticker
    // whose condition holds, even though the kick made while hidden had no effect.
    EXPECT_TRUE(ticker->running());
    w.hide();
    EXPECT_FALSE(ticker->running());
    w.show();
    // The widget is shown before the flag is cleared, so visibility cannot be what keeps the
    // ticker stopped. The kick makes it ask for the flag again.
    active = false;
    ticker->kick();
    EXPECT_FALSE(ticker->running());
}

TEST(PaintKit, EverySymbolDrawsInsideItsSquare) {
    const QStringList names = OSymbol::names();
    EXPECT_GE(names.size(), 30);
    // The unknown name goes through the same checks: drawing it must leave a visible mark inside
    // the square, not nothing, even though has() denies it below.
    for (const QString& name : names + QStringList{"no.such.symbol"}) {
        QImage img = canvas(48);
        {
            QPainter p(&img);
            OSymbol::draw(p, QRectF(8, 8, 32, 32), name.toStdString(), Qt::black);
        }
        int inked = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                if (img.pixelColor(x, y).alpha() == 0) continue;
                ++inked;
                // The square covers pixels 8 to 39, so the accepted range of 7 to 40 leaves one
                // pixel on each side for antialiased edges.
                EXPECT_TRUE(x >= 7 && x <= 40 && y >= 7 && y <= 40) << name.toStdString();
            }
        EXPECT_GT(inked, 20) << name.toStdString();
    }
    EXPECT_TRUE(OSymbol::has("folder.fill"));
    EXPECT_FALSE(OSymbol::has("no.such.symbol"));
}

TEST(PaintKit, AFeatureSetDrawsItsOwnSymbolsAndLeavesTheRestToTheDesignSet) {
    auto& registry = OSymbolRegistry::shared();
    // Taken before the sets are added, so the comparison further down shows that a feature set
    // does not add to the design set's names.
    const QStringList designNames = OSymbol::names();
    const auto square = [](OSymbolPen& k) { k.p.fillRect(QRectF(0, 0, 24, 24), k.c); };
    // What is added here stays in the shared registry after the test, as nothing removes it. The
    // first symbol has the name of a design symbol to test overriding; the second exists only in
    // this set to test that it does not leak out.
    registry.extend("paintkit.test", {{"folder.fill", OSymbolRegistry::direct(square)}, {"paintkit.only", {square}}});
    // A second set under the same name is ignored: sets are never replaced.
    registry.extend("paintkit.test", {{"paintkit.second", {square}}});

    const auto* own = registry.find("folder.fill", "paintkit.test");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, registry.find("folder.fill"));
    EXPECT_EQ(own->canvas, OSymbolRegistry::Canvas::direct);
    // Equal pointers mean the very same entry was found, so a symbol the set lacks, or a set that
    // does not exist, falls back to the design set.
    EXPECT_EQ(registry.find("checkmark", "paintkit.test"), registry.find("checkmark"));
    EXPECT_EQ(registry.find("checkmark", "no.such.set"), registry.find("checkmark"));
    EXPECT_NE(registry.find("paintkit.only", "paintkit.test"), nullptr);
    EXPECT_EQ(registry.find("paintkit.only"), nullptr);
    // The repeated call is dropped as a whole: even a symbol that the first set lacked is not
    // merged in.
    EXPECT_EQ(registry.find("paintkit.second", "paintkit.test"), nullptr);
    EXPECT_FALSE(OSymbol::has("paintkit.only"));
    EXPECT_EQ(OSymbol::names(), designNames);

    // The set's symbol is what its set draws; the design set still draws its own outline.
    const auto inked = [&](std::string_view set) {
        QImage img = canvas(48);
        {
            QPainter p(&img);
            registry.draw(p, QRectF(8, 8, 32, 32), "folder.fill", Qt::black, set);
        }
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) n += img.pixelColor(x, y).alpha() > 0;
        return n;
    };
    // The test symbol fills the whole 24 unit square, which is scaled to 32 by 32, so exactly 1024
    // pixels are inked. The design symbol must stay below 921, nine tenths of that, which tells
    // the two drawings apart by count alone.
    EXPECT_EQ(inked("paintkit.test"), 32 * 32);
    EXPECT_LT(inked({}), 32 * 32 * 9 / 10);
}

TEST(PaintKit, PerFrameShadowsMatchTheCachedOnesOfTheSameShape) {
    // drawShadowOf blurs the coverage alone at its own resolution; it must look like the
    // cached shadow of the same shape, for narrow blurs (full resolution) and wide ones (half).
    QPainterPath line;
    line.moveTo(20, 140);
    line.cubicTo(70, 40, 120, 160, 180, 60);
    QPainterPathStroker stroker;
    stroker.setWidth(3);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath shape = stroker.createStroke(line);
    for (const double radius : {2.0, 4.0, 14.0}) {
        SCOPED_TRACE(radius);
        const OShadowLayer layer{QColor(40, 120, 220, 200), radius, {0, 1}};
        QImage cached = canvas(), perFrame = canvas();
        {
            QPainter p(&cached);
            OPaint::drawShadow(p, shape, layer);
        }
        {
            QPainter p(&perFrame);
            // The callback paints in plain black because only its coverage counts; the colour,
            // blur and offset come from the layer, as they do for the cached shadow.
            OPaint::drawShadowOf(
                p, QRectF(0, 0, 200, 200), [&](QPainter& mp) { mp.fillPath(shape, Qt::black); }, layer);
        }
        // Two measures are needed: the worst pixel catches a local seam that an average would
        // hide, and the summed difference over the summed alpha catches a faint error spread over
        // the whole shadow.
        int worst = 0;
        double total = 0, mass = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const int a = qAlpha(cached.pixel(x, y)), b = qAlpha(perFrame.pixel(x, y));
                worst = std::max(worst, std::abs(a - b));
                total += std::abs(a - b);
                mass += a;
            }
        EXPECT_GT(mass, 0);
        EXPECT_LE(worst, 24);          // no visible seam or shift anywhere
        EXPECT_LT(total / mass, 0.08); // and the same shadow overall
        // The bounds passed in cover the entire canvas, yet a corner far from the curve must stay
        // empty.
        EXPECT_EQ(qAlpha(perFrame.pixel(2, 2)), 0);
    }
}

// The canvas painted whole is drawn directly, with no image kept; painted in parts it is copied
// from an image made once. Both give the same pixels, in light and dark, on an opaque window's
// store and on one with alpha.
TEST(PaintKit, CanvasPaintedWholeOrInPartsLooksTheSame) {
    const QSize size(320, 240);
    // The two parts meet at x 100 and add up to 320 without overlap, so each pixel is painted
    // once, as in the whole pass. An overlap would blend a translucent layer twice.
    const QRect whole(QPoint(0, 0), size), left(0, 0, 100, 240), rest(100, 0, 220, 240);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << (dark ? " dark" : " light"));
            QImage direct(size, format), parts(size, format);
            direct.fill(Qt::black);
            parts.fill(Qt::black);
            // Each way of painting has its own cache, so an image made for the parts cannot serve
            // the whole pass.
            AppBackground::Cache once, twice;
            {
                QPainter p(&direct);
                once.paint(p, size, 1, dark, QRegion(whole));
            }
            EXPECT_FALSE(once.valid());
            {
                QPainter p(&parts);
                twice.paint(p, size, 1, dark, QRegion(left));
                EXPECT_TRUE(twice.valid());
                // The second part comes from the image the first one made. Any disagreement about
                // the origin would show as a break at x 100.
                twice.paint(p, size, 1, dark, QRegion(rest));
            }
            int worst = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    worst = std::max(worst, channelDistance(direct.pixelColor(x, y), parts.pixelColor(x, y)));
            EXPECT_EQ(worst, 0);
        }
}

// A blurred mask tinted (and doubled) in one pass looks as it did when Qt composed the colour
// into the mask and scaled the result smoothly while drawing it.
TEST(PaintKit, TintedMaskMatchesQtsCompositionAndScaling) {
    QImage mask(41, 29, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The line is drawn with colour and alpha, then converted, so the mask keeps only its
        // antialiased coverage. The painter is ended first because the image is read while the
        // painter is still in scope.
        QImage shape(mask.size(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(6, 22), QPointF(34, 5));
        p.end();
        mask = shape.convertToFormat(QImage::Format_Alpha8);
    }
    OBlur::blurAlpha(mask, 1.5);
    for (const QColor colour : {QColor(40, 120, 220), QColor(230, 60, 90, 128), QColor(255, 255, 255, 36)})
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString() + " x" + std::to_string(scale));
            QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
            tinted.fill(colour);
            {
                QPainter p(&tinted);
                // DestinationIn keeps the colour already there, multiplied by the mask's alpha: a
                // colour of alpha 128 under a mask value of 128 ends at about 64.
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.drawImage(0, 0, mask);
            }
            QImage expected(mask.size() * scale, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            {
                QPainter p(&expected);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRectF(QPointF(0, 0), QSizeF(expected.size())), tinted);
            }
            const QImage got = OBlur::tinted(mask, colour, scale);
            ASSERT_EQ(got.size(), expected.size());
            ASSERT_EQ(got.format(), QImage::Format_ARGB32_Premultiplied);
            int worst = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                    for (const int d : {qAlpha(a) - qAlpha(b), qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                        worst = std::max(worst, std::abs(d));
                }
            // At scale 1 only rounding may differ. Doubling also interpolates between mask pixels,
            // where two methods round at more steps, so up to 6 of 255 is accepted.
            EXPECT_LE(worst, scale == 1 ? 1 : 6);
        }
    // A size of its own crops the result, or repeats the mask's edge beyond it.
    EXPECT_EQ(OBlur::tinted(mask, Qt::black, 2, QSize(80, 57)).size(), QSize(80, 57));
    // The mask is 41 px wide, so its last column is 40, and columns 41 to 44 must repeat it. The
    // case above does the opposite: 82 by 58 doubled pixels are cut to 80 by 57.
    const QImage wider = OBlur::tinted(mask, Qt::black, 1, QSize(45, 29));
    EXPECT_EQ(wider.pixel(44, 10), wider.pixel(40, 10));
    EXPECT_TRUE(OBlur::tinted(QImage(4, 4, QImage::Format_ARGB32), Qt::black).isNull()); // not a mask
}

// The inline fill and stroke draw what QPainter's own draw, for the brushes the live views use,
// through a moved and scaled painter and into an image of a higher pixel ratio; opaque colours
// and cosmetic pens pass straight through, translucent colours go through the layer too.
TEST(PaintKit, InlineFillAndStrokeMatchThePainters) {
    QPainterPath curve;
    curve.moveTo(10, 120);
    curve.cubicTo(60, 10, 110, 180, 190, 40);
    QPainterPath area = curve;
    area.lineTo(190, 190);
    area.lineTo(10, 190);
    area.closeSubpath();
    QLinearGradient across(0, 0, 200, 0);
    across.setColorAt(0, QColor(255, 40, 40));
    across.setColorAt(1, QColor(40, 40, 255, 160));
    QLinearGradient down(0, 0, 0, 200);
    down.setColorAt(0, QColor(0, 200, 120, 90));
    down.setColorAt(1, QColor(0, 200, 120, 5));
    const QConicalGradient turn = OPaint::conic(QPointF(100, 100), -0.25, OPaint::evenStops({Qt::yellow, Qt::magenta}));
    const QPainterPath arc = OPaint::arc(QRectF(30, 30, 140, 140), -0.25, 0.4);
    const QConicalGradient faint =
        OPaint::conic(QPointF(90, 110), 0.13, OPaint::evenStops({QColor(255, 200, 0), QColor(0, 0, 255, 90), Qt::cyan}));
    QPainterPath disc;
    disc.addEllipse(QRectF(20, 40, 150, 140));
    // A case uses either its pen or its brush, chosen by the stroke flag; the other stays at its
    // default.
    struct Case {
        const char* name;
        bool stroke;
        QPainterPath path;
        QPen pen;
        QBrush brush;
        QTransform transform;
        qreal dpr;
    };
    const QPen lineGradient(QBrush(across), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const std::vector<Case> cases{
        {"area under a gradient", false, area, {}, QBrush(down), {}, 1},
        {"area moved and scaled", false, area, {}, QBrush(down), QTransform::fromTranslate(7, -5).scale(0.8, 0.9), 1},
        {"area at ratio 2", false, area, {}, QBrush(across), {}, 2},
        {"translucent solid area", false, area, {}, QBrush(QColor(10, 20, 30, 200)), {}, 1},
        {"opaque solid area at ratio 2", false, area, {}, QBrush(QColor(10, 20, 30)), {}, 2},
        {"translucent solid line, moved",
         true,
         curve,
         QPen(QColor(200, 30, 90, 128), 2),
         {},
         QTransform::fromTranslate(0.5, 1),
         1},
        {"line with a gradient pen", true, curve, lineGradient, {}, {}, 1},
        {"line at ratio 2, moved", true, curve, lineGradient, {}, QTransform::fromTranslate(3.5, 2), 2},
        {"arc with a conic pen", true, arc, QPen(QBrush(turn), 9, Qt::SolidLine, Qt::RoundCap), {}, {}, 1},
        {"arc with a conic pen at ratio 2, moved and scaled",
         true,
         arc,
         QPen(QBrush(turn), 9, Qt::SolidLine, Qt::RoundCap),
         {},
         QTransform::fromTranslate(3.5, 2).scale(0.9, 0.8),
         2},
        {"disc under a translucent conic", false, disc, {}, QBrush(faint), {}, 1},
        {"cosmetic pen", true, curve, QPen(QBrush(across), 0), {}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](bool inlined) {
            // At ratio 2 the image has 400 by 400 pixels but is still 200 units wide to the
            // painter, so the same paths fit. The ratio has to be set before the painter is opened
            // on the image.
            QImage img(QSize(200, 200) * c.dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(c.dpr);
            // An opaque background lets translucent colours blend into something, and any pixel
            // that differs from it counts as drawn.
            img.fill(QColor(250, 250, 250));
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.transform);
            if (c.stroke && inlined) OPaint::strokePathInline(p, c.path, c.pen);
            if (c.stroke && !inlined) p.strokePath(c.path, c.pen);
            if (!c.stroke && inlined) OPaint::fillPathInline(p, c.path, c.brush);
            if (!c.stroke && !inlined) p.fillPath(c.path, c.brush);
            return img;
        };
        const QImage inlined = draw(true), painted = draw(false);
        // The count of changed pixels guards against an empty success: two blank images would also
        // agree perfectly.
        int worst = 0, changed = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                worst = std::max(worst, channelDistance(inlined.pixelColor(x, y), painted.pixelColor(x, y)));
                if (painted.pixel(x, y) != qRgb(250, 250, 250)) ++changed;
            }
        EXPECT_GT(changed, 100); // something was drawn
        EXPECT_LE(worst, 24);    // antialiased edges may differ by a step, nothing else
    }
}

// The colours along a strip are Qt's own fill of it, also when read again after other
// gradients and strips (they are kept between readings).
TEST(PaintKit, BrushColoursReadAgainAreQtsOwnFill) {
    // The gradient called other differs from across by a single step of blue in its last stop, 221
    // against 220. Colours kept for one must not be handed out for the other.
    QLinearGradient across(0, 0, 300, 0), down(0, 0, 0, 46), other(0, 0, 300, 0);
    across.setStops({{0, QColor(90, 120, 240)}, {1, QColor(200, 80, 220)}});
    other.setStops({{0, QColor(90, 120, 240)}, {1, QColor(200, 80, 221)}});
    down.setColorAt(0, QColor(90, 120, 240, 77));
    down.setColorAt(1, QColor(90, 120, 240, 5));
    const auto qtFill = [](const QBrush& brush, const QTransform& t, const QRect& px, bool horizontal) {
        QImage img(px.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // Source mode writes the gradient's colours as they are, alpha included, instead of
        // blending them with what is in the image.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        QBrush placed = brush;
        // The brush's own transform is applied first, then the shift that brings the strip's
        // corner to the image's origin. With scale 2 and a left edge of -4, the gradient's end at
        // 300 lands on column 604.
        placed.setTransform(t * QTransform::fromTranslate(-px.left(), -px.top()));
        p.fillRect(img.rect(), placed);
        p.end();
        std::vector<QRgb> out;
        for (int i = 0; i < (horizontal ? px.width() : px.height()); ++i)
            out.push_back(horizontal ? img.pixel(i, 0) : img.pixel(0, i));
        return out;
    };
    struct Case {
        const QGradient* g;
        QTransform t;
        QRect px;
        bool horizontal;
    };
    // Neighbouring cases differ in one respect, such as the last colour, the scale or a strip
    // starting at row 6 instead of 7, so a kept result found by too loose a key gives a wrong
    // answer here.
    const std::vector<Case> cases{{&across, {}, QRect(0, 3, 300, 40), true},
                                  {&other, {}, QRect(0, 3, 300, 40), true},
                                  {&across, QTransform::fromScale(2, 2), QRect(-4, 0, 610, 90), true},
                                  {&down, {}, QRect(0, 7, 300, 39), false},
                                  {&down, {}, QRect(0, 6, 300, 40), false},
                                  {&down, QTransform::fromScale(1.5, 1.5), QRect(0, 9, 450, 60), false}};
    // In the second round each case is asked for again after all the others have been read, so it
    // may be answered from what was kept.
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " round " << round);
            const Case& c = cases[i];
            EXPECT_EQ(OPaint::brushColours(QBrush(*c.g), c.t, c.px, c.horizontal), qtFill(QBrush(*c.g), c.t, c.px, c.horizontal));
        }
}

// Texts are measured and cut as Qt measures and cuts them, for rooms a little wider and
// narrower than the text, and again once they have been measured before.
TEST(PaintKit, TextIsMeasuredAndElidedAsQtDoes) {
    QFont mono(QStringLiteral("monospace"), 13);
    QFont plain(QStringLiteral("sans"), 11);
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QStringList texts{QStringLiteral("35%"),
                            QStringLiteral("3.23 GHz"),
                            QStringLiteral("\u2193595 KB/s"),
                            QStringLiteral("a rather long second line of text"),
                            QStringLiteral("W"),
                            QString()};
    for (int round = 0; round < 2; ++round)
        for (const QFont& font : {mono, plain}) {
            const QFontMetricsF fm(font);
            for (const QString& text : texts) {
                SCOPED_TRACE(text.toStdString());
                const double w = fm.horizontalAdvance(text);
                // Exact equality is intended: the width must be Qt's own value, not one close to
                // it, in both rounds.
                EXPECT_EQ(OText::width(text, font), w);
                // Steps of 1/128 are exact in binary, so the loop reaches both ends and tries 769
                // rooms for each text. For the empty string the width is 0 and rooms go down to
                // -3: Qt is given 0 there, while elided() gets the negative room and must return
                // the same text.
                for (double d = -3; d <= 3; d += 1.0 / 128)
                    EXPECT_EQ(OText::elided(text, font, w + d), fm.elidedText(text, Qt::ElideRight, std::max(0.0, w + d)))
                        << "room " << w + d;
            }
        }
}
