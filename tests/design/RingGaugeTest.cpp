/*
 * Checks the ring gauge, the mini ring and the spinner by drawing them into images and reading
 * single pixels, and by asking the widgets for colours, geometry and accessible text. The painter
 * tests go through gaugeImage and onRing, which share one fixed geometry, so a new rectangle in
 * the first needs new sample points in the second. Reduced motion and the interface language are
 * set through static calls and outlive a test, so the tests that change them set them back before
 * they end.
 */
#include "DesignTestSupport.h"
#include "design/charts/OMiniRing.h"
#include "design/charts/ORingGauge.h"
#include "design/controls/OSpinner.h"
#include "design/locale/OLocale.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OUiText.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using namespace ovra;
using ovra::test::channelDistance;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The 160 px rectangle sits centred in the 200 px image, so its inscribed circle has centre (100,
// 100) and radius 80, the numbers onRing samples with. The transparent fill makes the alpha of a
// pixel tell whether the ring was painted there.
QImage gaugeImage(const ORingGauge::Frame& f, const QList<QColor>& colors, bool dark = false) {
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    ORingGauge::paint(p, QRectF(20, 20, 160, 160), f, colors, 12, dark);
    return img;
}

// The pixel on the ring at a clockwise fraction from 12 o'clock.
QColor onRing(const QImage& img, double fromTwelve) {
    // Angle zero points to 3 o'clock, so a quarter is taken off to start at 12. Image y grows
    // downwards, which makes a growing angle run clockwise: 0.25 gives angle 0 and the pixel (180,
    // 100).
    const double a = (fromTwelve - 0.25) * 2 * std::numbers::pi;
    return img.pixelColor(static_cast<int>(100 + 80 * std::cos(a)), static_cast<int>(100 + 80 * std::sin(a)));
}

} // namespace

TEST(RingGauge, PercentRoundsHalfAwayAndClamps) {
    struct Case {
        double p;
        long long n;
    };
    // 0.125 is exact in binary and gives exactly 12.5, so the first row tells half away from zero
    // (13) from half to even (12). Infinity clamps to 100 like any value above one, while NaN
    // counts as 0.
    const Case cases[] = {
        {0.125, 13}, {0.5, 50}, {1.7, 100}, {-0.2, 0}, {kNaN, 0}, {std::numeric_limits<double>::infinity(), 100}, {0.004, 0}};
    for (const auto& c : cases) EXPECT_EQ(ORingGauge::percent(c.p), c.n) << c.p;
    EXPECT_EQ(ORingGauge::percentText(0.42), QStringLiteral("42%"));
}

TEST(RingGauge, ProgressArcGrowsClockwiseFromTwelveAboveTheThreshold) {
    const QList<QColor> colors{QColor(255, 0, 0), QColor(0, 0, 255)};
    const QImage none = gaugeImage({0.004, false, 0}, colors);
    // The threshold itself draws nothing, so this is the first value tried above it. The image
    // without progress is the reference, because the track is painted there too and the pixel is
    // never empty.
    const QImage tiny = gaugeImage({0.0041, false, 0}, colors);
    const QImage half = gaugeImage({0.5, false, 0}, colors);
    const QImage zero = gaugeImage({0, false, 0}, colors);
    EXPECT_EQ(onRing(none, 0.0), onRing(zero, 0.0)); // 0.004 draws no arc
    EXPECT_GT(channelDistance(onRing(tiny, 0.0), onRing(zero, 0.0)), 150);
    EXPECT_GT(onRing(half, 0.25).alpha(), 250); // 3 o'clock: inside a clockwise half
    const QColor end = onRing(half, 0.49);      // the end of a half arc is pure b
    EXPECT_GT(end.blue(), 220);
    EXPECT_LT(end.red(), 40);
    const QColor left = onRing(half, 0.75); // 9 o'clock: beyond the arc
    EXPECT_LT(channelDistance(left, onRing(none, 0.75)), 40);
    const QImage over = gaugeImage({1.7, false, 0}, colors);
    EXPECT_GT(onRing(over, 0.9).alpha(), 250);
}

TEST(RingGauge, TintRingIsFainterInDark) {
    // Black over the light track and white over the dark one reveal the tint's opacity.
    const QColor lightTrack = OColor::surfaceAlt.resolve(false), darkTrack = OColor::surfaceAlt.resolve(true);
    const QColor light = onRing(gaugeImage({0, false, 0}, {Qt::black}, false), 0.6);
    const QColor dark = onRing(gaugeImage({0, false, 0}, {Qt::white}, true), 0.6);
    // Black at opacity a leaves track * (1 - a), so one minus the ratio gives a back: at 0.22 a
    // channel of 200 would drop to 156. The progress is zero, so no arc covers the sampled point.
    EXPECT_NEAR(1.0 - light.red() / double(lightTrack.red()), 0.22, 0.02);
    // White at opacity a adds a share of the distance to 255, so the rise is divided by that
    // distance: at 0.12 a channel of 55 would rise to 79.
    EXPECT_NEAR((dark.red() - darkTrack.red()) / double(255 - darkTrack.red()), 0.12, 0.02);
}

TEST(RingGauge, SpinnerArcRestsFromThreeOClockInTheLastColour) {
    const QList<QColor> colors{QColor(255, 0, 0), QColor(0, 160, 0)};
    const QImage img = gaugeImage({0, true, 0}, colors);
    const QColor inSpan = onRing(img, 0.25 + 0.08); // 3 o'clock + half the span
    const QColor before = onRing(img, 0.25 - 0.08);
    EXPECT_LT(inSpan.red() + 60, before.red()); // green arc over the light track
    // Half a turn carries the start of the arc from 3 to 9 o'clock. The place it covered at rest
    // must show the track again, hence the comparison within one image.
    const QImage turned = gaugeImage({0, true, 0.5}, colors);
    EXPECT_LT(onRing(turned, 0.75 + 0.08).red() + 60, onRing(turned, 0.25 + 0.08).red());
}

TEST(RingGauge, WidgetFallsBackToThemeGradientAndExposesItsValue) {
    ovra::test::ThemeGuard theme(OTheme::sunset());
    auto* centre = new QLabel(QStringLiteral("42"));
    ORingGauge gauge(0.42, {}, {.size = 100, .lineWidth = 10, .a11yLabel = QStringLiteral("内存")}, centre);
    // The empty colour list given to the constructor is what selects the gradient of the current
    // theme.
    EXPECT_EQ(gauge.colors(), OTheme::sunset().gradient);
    ovra::test::renderWidget(gauge);
    EXPECT_EQ(gauge.size(), QSize(100, 100));
    // The 48 px square leaves 26 px on each side of the 100 px gauge, so the centre widget is in
    // the middle.
    EXPECT_EQ(centre->geometry(), QRect(26, 26, 48, 48));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&gauge);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("内存"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("42%"));
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    // The interface was fetched before this change, so the next check also shows that the value
    // text is read anew on each query and not kept from the first one.
    gauge.setProgress(kNaN);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("0%"));
}

TEST(RingGauge, SpinRestartsOnShowAndStandsStillWithReduceMotion) {
    ORingGauge gauge(0.6, {}, {.size = 80, .lineWidth = 8, .spinning = true});
    ovra::test::renderWidget(gauge);
    EXPECT_TRUE(gauge.spinTurning());
    gauge.setSpinning(false);
    EXPECT_FALSE(gauge.spinTurning());
    // Reduced motion goes on while the gauge is not spinning, so the next call has to look at the
    // setting when it would start the turn.
    OMotion::setReduceMotion(true);
    gauge.setSpinning(true);
    EXPECT_FALSE(gauge.spinTurning()); // drawn, but still
    gauge.setProgress(0.3);            // and progress jumps
    OMotion::setReduceMotion(false);
    // Motion is allowed again by now, and the gauge still has spinning set from above. The check
    // that follows covers the turn after a hide and show, with no new call to setSpinning.
    gauge.hide();
    gauge.show();
    EXPECT_TRUE(gauge.spinTurning());
}

TEST(MiniRing, ArcEndClampsAndStaysHidden) {
    // The arc end is held between 0.02 and 1, and NaN lands on the lower bound, so there is an arc
    // to draw for every input.
    EXPECT_DOUBLE_EQ(OMiniRing::arcEnd(0), 0.02);
    EXPECT_DOUBLE_EQ(OMiniRing::arcEnd(1.3), 1);
    EXPECT_DOUBLE_EQ(OMiniRing::arcEnd(kNaN), 0.02);
    OMiniRing ring(0, {}, {.size = 40, .lineWidth = 5}, new QLabel(QStringLiteral("1")));
    const QImage img = ovra::test::renderWidget(ring);
    // A zero fraction still shows a dot of arc at 12 o'clock.
    const QColor twelve = img.pixelColor(20, 3);
    EXPECT_GT(channelDistance(twelve, OColor::surfaceAlt.resolve(false)), 60);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&ring);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().invisible);
    // The ring holds a label, yet it reports no children, so a screen reader does not reach the
    // figure through it.
    EXPECT_EQ(a->childCount(), 0);
}

TEST(Spinner, ThemeGradientNoProgressAndLoadingLabel) {
    ovra::test::ThemeGuard theme(OTheme::graphite());
    OSpinner spinner({.size = 24, .lineWidth = 3});
    EXPECT_TRUE(spinner.spinning());
    EXPECT_DOUBLE_EQ(spinner.progress(), 0);
    EXPECT_EQ(spinner.colors(), OTheme::graphite().gradient);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&spinner);
    EXPECT_EQ(a->text(QAccessible::Name), oUiText("加载中"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("0%"));
}

TEST(Spinner, LoadingLabelFollowsTheInterfaceLanguage) {
    const OLang saved = OLocale::current();
    // The language is set before the spinner is built, so this covers a spinner created in English
    // and not one that lives through a switch.
    OLocale::setCurrent(OLang::en);
    OSpinner spinner({.size = 24, .lineWidth = 3});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&spinner)->text(QAccessible::Name), QStringLiteral("Loading"));
    OLocale::setCurrent(saved);
}

TEST(Spinner, FollowsTheThemeWhenDrawn) {
    ovra::test::ThemeGuard aurora(OTheme::aurora());
    QWidget host;
    // The host is the parent and deletes the spinner. The theme changes only after construction,
    // so colours fixed in the constructor would still be those of the first theme and fail the
    // last check.
    auto* spinner = new OSpinner({.size = 60, .lineWidth = 10}, &host);
    spinner->move(20, 20);
    OMotion::setReduceMotion(true); // the arc rests from 3 o'clock
    OThemeStore::setCurrent(OTheme::terminal());
    const QImage img = ovra::test::renderWidget(host, QSize(100, 100), Qt::white);
    OMotion::setReduceMotion(false);
    // The spinner's centre is at (50, 50) in the host. An offset of (26, 8) is about 27 px away
    // from it, inside the outer 10 px of a 30 px radius, and about 17 degrees clockwise from 3
    // o'clock.
    const QColor arc = img.pixelColor(20 + 30 + 26, 20 + 30 + 8); // just past 3 o'clock on the ring
    EXPECT_GT(arc.green(), arc.blue() + 20);
}
