/*
 * Checks the brand drawings on three levels: the points of the vector paths, the sizes and colours
 * given by static functions, and single pixels of the rendered mark, icon and background. For the
 * paths, points() turns a QPainterPath back into tips and quadratic control points, which are then
 * compared with coordinates worked out from the rectangle's centre and half its shorter side.
 */
#include "DesignTestSupport.h"
#include "design/controls/AppBackground.h"
#include "design/symbols/BrandShapes.h"
#include "design/symbols/OAppIcon.h"
#include "design/symbols/OBrand.h"
#include "design/symbols/OBrandMark.h"
#include "design/tokens/OColor.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ovra;
using ovra::test::channelDistance;

namespace {

// Move/curve end points of a four-arm path: T0, then per quad its control and end point.
struct Points {
    QPointF tips[4];
    QPointF controls[4];
};

// Needs a path of one move and four quadratic curves, 13 elements in all. Curve i starts at
// element 3 * i, which is the end of the curve before it.
Points points(const QPainterPath& path) {
    Points out;
    // Qt stores a quadratic as a cubic: MoveTo, then per curve CurveTo, CurveToData, CurveToData.
    out.tips[0] = path.elementAt(0);
    for (int i = 0; i < 4; ++i) {
        const QPointF start = i == 0 ? out.tips[0] : QPointF(path.elementAt(3 * i));
        const QPointF c1 = path.elementAt(1 + 3 * i);
        const QPointF end = path.elementAt(3 + 3 * i);
        // Undoes Qt's conversion, which puts the first cubic control two thirds of the way from
        // the start to the quadratic one. With start y 0 and control y 50 Qt stores 33.33, and
        // (100 - 0) / 2 gives 50 again.
        out.controls[i] = (c1 * 3 - start) / 2;
        // The fourth curve ends at the first tip again, so it adds none.
        if (i < 3) out.tips[i + 1] = end;
    }
    return out;
}

void expectNear(QPointF a, QPointF b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-3);
    EXPECT_NEAR(a.y(), b.y(), 1e-3);
}

} // namespace

TEST(Brand, SparkleTipsSitOnTheShorterSide) {
    const Points p = points(SparkleShape{0.3, 0}.path(QRectF(0, 0, 200, 100)));
    expectNear(p.tips[0], {100, 0});
    expectNear(p.tips[1], {150, 50});
    expectNear(p.tips[2], {100, 100});
    expectNear(p.tips[3], {50, 50});
    // inner 1 puts the controls on the outer circle; inner 0 on the centre.
    const Points wide = points(SparkleShape{1, 0}.path(QRectF(0, 0, 100, 100)));
    expectNear(wide.controls[0], {50 + 50 * 0.70710678, 50 - 50 * 0.70710678});
    const Points pinched = points(SparkleShape{0, 0}.path(QRectF(0, 0, 100, 100)));
    for (const auto& c : pinched.controls) expectNear(c, {50, 50});
}

TEST(Brand, CrossMarkIsTheSparkleTurnedByFortyFive) {
    const Points p = points(CrossMarkShape{0.15}.path(QRectF(0, 0, 100, 100)));
    const QPointF tips[] = {{85.3553, 14.6447}, {85.3553, 85.3553}, {14.6447, 85.3553}, {14.6447, 14.6447}};
    // The inner value 0.15 of the radius 50 is 7.5, now straight right, down, left and up of the
    // centre because the arms lie on the diagonals.
    const QPointF controls[] = {{57.5, 50}, {50, 57.5}, {42.5, 50}, {50, 42.5}};
    for (int i = 0; i < 4; ++i) {
        expectNear(p.tips[i], tips[i]);
        expectNear(p.controls[i], controls[i]);
    }
}

TEST(Brand, MarkAndSparkGeometryBySize) {
    EXPECT_FALSE(OBrandMark::facets(25.9));
    EXPECT_TRUE(OBrandMark::facets(26));
    EXPECT_DOUBLE_EQ(OBrandMark::cornerRadius(10), 3);
    // The rim is 0.03 of the size but at least 0.5: 10 would give 0.3, and 40 gives 1.2.
    EXPECT_DOUBLE_EQ(OBrandMark::rimWidth(10), 0.5);
    EXPECT_NEAR(OBrandMark::rimWidth(40), 1.2, 1e-9);
    EXPECT_NEAR(OBrandMark::sparkSize(40), 22.4, 1e-9);
    EXPECT_DOUBLE_EQ(FacetedSpark::rimWidth(20), 0.5);
    EXPECT_NEAR(OAppIcon::cornerRadius, 184.3288, 1e-4);
}

TEST(Brand, PaletteIgnoresAppearanceAndTheme) {
    ovra::test::ThemeGuard t(OTheme::terminal());
    // The mask drops the alpha byte that QRgb carries.
    EXPECT_EQ(OBrand::c1().rgb() & 0xFFFFFF, 0x5478F0u);
    EXPECT_EQ(OBrand::c3().rgb() & 0xFFFFFF, 0xCB6FC9u);
    const auto stops = OBrand::sparkFill(QRectF(0, 0, 1, 1)).stops();
    EXPECT_EQ(stops.front().second.rgb() & 0xFFFFFF, 0xF3F0FEu);
    EXPECT_EQ(stops.back().second.rgb() & 0xFFFFFF, 0xCBBBEEu);
}

TEST(Brand, MarkRendersTileAndCentredSpark) {
    OBrandMark mark(64);
    const QImage img = ovra::test::renderWidget(mark);
    ASSERT_EQ(img.size(), QSize(64, 64));
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0); // rounded corner
    const QColor centre = img.pixelColor(32, 32);
    EXPECT_GT(centre.lightness(), 200);                                     // the pale spark
    EXPECT_GT(img.pixelColor(32, 4).blue(), img.pixelColor(32, 4).green()); // the tile gradient
}

TEST(Brand, AppIconIs1024WithTransparentCornersAndMargin) {
    OAppIcon icon;
    EXPECT_EQ(icon.size(), QSize(1024, 1024));
    icon.resize(300, 300);
    EXPECT_EQ(icon.size(), QSize(1024, 1024));
    const QImage img = OAppIcon::render();
    ASSERT_EQ(img.size(), QSize(1024, 1024));
    for (QPoint c : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, 1023), QPoint(1023, 1023), QPoint(20, 512)})
        EXPECT_EQ(img.pixelColor(c).alpha(), 0) << c.x() << "," << c.y();
    EXPECT_EQ(img.pixelColor(120, 512).alpha(), 255);     // tile edge
    EXPECT_GT(img.pixelColor(512, 940).alpha(), 0);       // shadow below the tile
    EXPECT_GT(img.pixelColor(512, 512).lightness(), 200); // spark at the centre
    // The tile is 824 px wide and starts at 100, so 100 + 0.755 * 824 is about 722 and 100 + 0.265
    // * 824 about 318.
    EXPECT_GT(img.pixelColor(722, 318).lightness(), 200); // upper sparkle (0.755, 0.265 of the tile)
    EXPECT_GT(img.pixelColor(298, 681).lightness(), 180); // lower sparkle (0.24, 0.705)
    img.save(ovra::test::artifactPath("design-app-icon.png"));
}

TEST(Backgrounds, CanvasAndGlowsFollowAppearanceAndTheme) {
    for (bool dark : {false, true}) {
        QImage img(2000, 1000, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&img);
            AppBackground::paint(p, img.rect(), dark);
        }
        const QColor top = img.pixelColor(100, 0), bottom = img.pixelColor(1000, 999);
        EXPECT_LE(channelDistance(top, OColor::canvasTop.resolve(dark)), 30);
        EXPECT_LE(channelDistance(bottom, OColor::canvasBottom.resolve(dark)), 30);
        // The middle of a 2000-point area is farther from both glows than their radii: plain canvas.
        const QColor t = OColor::canvasTop.resolve(dark), b = OColor::canvasBottom.resolve(dark);
        // Row 500 of 1000 is halfway down the gradient, so its colour is the mean of both ends,
        // and the tolerance can be 4 instead of the 30 used nearer the glows.
        const QColor halfway((t.red() + b.red()) / 2, (t.green() + b.green()) / 2, (t.blue() + b.blue()) / 2);
        EXPECT_LE(channelDistance(img.pixelColor(1000, 500), halfway), 4);
    }
    // The upper glow takes ring(2): with the terminal theme the top right turns greener.
    auto topRight = [](const OTheme& t) {
        // Holds only for this call, so each image is painted under its own theme.
        ovra::test::ThemeGuard g(t);
        QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        AppBackground::paint(p, img.rect(), false);
        p.end();
        return img.pixelColor(360, 8);
    };
    const QColor aurora = topRight(OTheme::aurora()), terminal = topRight(OTheme::terminal());
    // Green minus blue cancels a shift common to both channels, leaving the change of tint.
    EXPECT_GT(terminal.green() - terminal.blue(), aurora.green() - aurora.blue());
}
