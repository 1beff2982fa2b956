/*
 * Checks the animated widgets on two levels: their pure functions are called with fixed times and
 * compared with known numbers, and their painting is rendered into images whose pixels are sampled
 * by angle. Theme, reduce-motion flag and frame clock are shared by the whole process, so a test
 * that changes one has to put it back. Guards do this for the first two, while a pinned clock is
 * released by pin(std::nullopt) at the end of the test.
 */
#include "DesignTestSupport.h"
#include "design/charts/OScanOrb.h"
#include "design/charts/OSpeedGauge.h"
#include "design/controls/OCelebrationBurst.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OUiText.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using namespace ovra;
using ovra::test::channelDistance;

namespace {

// The flag holds for the guard's scope. The destructor writes false instead of the earlier value,
// so an inner guard ends the effect of an outer one.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { OMotion::setReduceMotion(on); }
    ~ReduceMotion() { OMotion::setReduceMotion(false); }
};

// The pixel on a circle of radius r about (c, c) at a clockwise angle from 3 o'clock (degrees).
QColor at(const QImage& img, double c, double r, double degrees) {
    // Image rows grow downwards, so adding the sine turns clockwise: 90 degrees is 6 o'clock and
    // 270 is 12 o'clock.
    const double a = degrees * std::numbers::pi / 180;
    return img.pixelColor(static_cast<int>(c + r * std::cos(a)), static_cast<int>(c + r * std::sin(a)));
}

} // namespace

TEST(ScanOrb, FallbackAccessibilityAndProgressRules) {
    ovra::test::ThemeGuard theme(OTheme::ocean());
    OScanOrb orb(QStringLiteral("1.2 GB"), QStringLiteral("已找到"), {}, 300, std::nullopt);
    EXPECT_EQ(orb.colors(), OTheme::ocean().ring);
    EXPECT_DOUBLE_EQ(OScanOrb::lineWidth(300), 8.4);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&orb);
    EXPECT_EQ(a->text(QAccessible::Name), oUiText("正在扫描"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("已找到 1.2 GB"));
    EXPECT_DOUBLE_EQ(OScanOrb::breath(0), 0.5);
    // 6.2068965 is 360 / 58 rounded: at 58 degrees a second it gives 359.999997, hence the
    // tolerance.
    EXPECT_NEAR(OScanOrb::rotation(6.2068965), 360, 1e-3);
}

// A figure wider than the ring's inside shrinks (never grows) rather than losing its unit.
TEST(ScanOrb, TheFigureShrinksToFitTheRing) {
    struct Case {
        int size;
        double natural, available;
        int minimum, fitted;
    } cases[] = {
        {54, 100, 200, 27, 54},                          // fits: as it is
        {54, 200, 200, 27, 54},                          // exactly fits
        {54, 216, 200, 27, 50},                          // 54 * 200 / 216 = 50
        {54, 201, 200, 27, 53},                          // a hair too wide still loses a pixel
        {54, 1000, 200, 27, 27},                         // never below the minimum
        {54, 300, -5, 27, 27},   {20, 300, 100, 27, 20}, // already at or under the minimum
    };
    // The fitted size is size * available / natural rounded down, but not below the minimum: 54 *
    // 200 / 201 = 53.7 gives 53, and 54 * 200 / 1000 = 10.8 gives 27. A size of 20 stays 20, since
    // the minimum of 27 must not enlarge it.
    for (const auto& c : cases)
        EXPECT_EQ(OScanOrb::fittedPixelSize(c.size, c.natural, c.available, c.minimum), c.fitted)
            << c.size << " " << c.natural << " " << c.available;
}

TEST(ScanOrb, StillFormShowsTheCometFromTwelveOrAClampedArc) {
    const QList<QColor> colors{QColor(255, 0, 0), QColor(0, 200, 0), QColor(0, 0, 255)};
    auto render = [&](std::optional<double> progress) {
        QImage img(300, 300, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        OScanOrb::paint(p, 300, {0, true, progress}, colors, false);
        p.end();
        return img;
    };
    const QImage comet = render(std::nullopt);
    // Rotated -90: the head (0.72 of a turn) sits at 12 + 259 degrees = 9:20; the tail starts at 12.
    EXPECT_GT(at(comet, 150, 150, 270 + 0.70 * 360).blue(), 150);
    EXPECT_LT(at(comet, 150, 150, 270 + 0.85 * 360).alpha(), 100);
    const QImage tiny = render(0.003); // the still form clamps to 0.02
    // 0.003 of a turn is 1.08 degrees and 0.02 is 7.2, so two degrees past twelve lies within the
    // clamped arc.
    EXPECT_GT(at(tiny, 150, 150, 272).alpha(), 150);
    const QImage full = render(1.7);
    // Nine o'clock is 270 degrees on from twelve. Wrapping 1.7 round to 0.7 would end the arc at
    // 252 degrees, so this pixel tells a clamp to the full ring from a wrap.
    EXPECT_GT(at(full, 150, 150, 180).alpha(), 200);
}

// The turning orb draws its still rings from a picture made once; at each scale and place, and
// after its colours changed, the frame looks as when every ring is drawn anew.
TEST(ScanOrb, CachedRingsDrawTheSameFrame) {
    const QList<QColor> colors{QColor(255, 0, 0), QColor(0, 200, 0), QColor(0, 0, 255)};
    const QList<QColor> others{QColor(0, 120, 255), QColor(250, 180, 0), QColor(90, 0, 160)};
    // One cache serves all cases in turn, so their order matters: each step changes scale, place
    // or colours against the one before, and a picture wrongly kept from the earlier case would
    // show up as a difference.
    OScanOrb::TrackCache cache;
    struct Case {
        double dpr;
        QPointF offset;
        const QList<QColor>* colors;
        bool dark;
    };
    const Case cases[] = {{1, {0, 0}, &colors, false},
                          {1, {7, 3}, &colors, false},
                          {2, {0, 0}, &colors, false},
                          {2, {5, 9}, &others, true},
                          {1, {0, 0}, &others, true}};
    for (const auto& c : cases) {
        auto render = [&](OScanOrb::TrackCache* tracks) {
            QImage img((QSizeF(240, 240) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(c.dpr);
            // pixelColor divides the colour by alpha, so on a transparent ground a faint pixel
            // would magnify rounding differences; an opaque fill keeps the comparison even.
            img.fill(c.dark ? QColor(28, 28, 34) : QColor(246, 247, 251)); // the canvas the orb stands on
            QPainter p(&img);
            p.translate(c.offset);
            OScanOrb::paint(p, 200, {1.25, false, 0.4}, *c.colors, c.dark, tracks);
            p.end();
            return img;
        };
        const QImage fresh = render(nullptr);
        const QImage cached = render(&cache);
        ASSERT_EQ(fresh.size(), cached.size());
        // The largest difference of any channel at any pixel decides; the limit of 3 leaves room
        // for rounding when a stored picture is blended instead of the rings.
        int worst = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x) {
                const QColor a = fresh.pixelColor(x, y), b = cached.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
            }
        EXPECT_LE(worst, 3) << "scale " << c.dpr << " at " << c.offset.x() << "," << c.offset.y();
    }
}

TEST(Burst, SparksFollowTheClosedForm) {
    auto s0 = OCelebrationBurst::sparks(0, 360, 360, 3);
    ASSERT_EQ(s0.size(), 30);
    for (const auto& s : s0) {
        EXPECT_EQ(s.centre, QPointF(180, 180));
        EXPECT_DOUBLE_EQ(s.radius, 3.5);
        EXPECT_DOUBLE_EQ(s.alpha, 1);
    }
    auto s7 = OCelebrationBurst::sparks(0.7, 360, 360, 3);
    // At 0.7 spark 0 has moved 63 right and 8.82 up, and has lost half its radius (3.5 to 1.75)
    // and half its opacity.
    EXPECT_NEAR(s7[0].centre.x(), 180 + 63, 1e-9);
    EXPECT_NEAR(s7[0].centre.y(), 180 - 8.82, 1e-9);
    EXPECT_NEAR(s7[0].radius, 1.75, 1e-9);
    EXPECT_NEAR(s7[0].alpha, 0.5, 1e-9);
    EXPECT_EQ(s7[3].colorIndex, 0);
    EXPECT_EQ(s7[4].colorIndex, 1);
    EXPECT_EQ(s7[29].colorIndex, 2);
    for (const auto& s : OCelebrationBurst::sparks(2.0, 360, 360, 3)) EXPECT_EQ(s.alpha, 0);
    ovra::test::ThemeGuard theme(OTheme::terminal());
    OCelebrationBurst burst({});
    EXPECT_EQ(burst.colors(), ODynColors{OTheme::terminal().accent});
    EXPECT_TRUE(burst.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(Burst, ReduceMotionDrawsNothing) {
    ReduceMotion reduce(true);
    OFrameClock::pin(5.0);
    OCelebrationBurst burst({OColor::success});
    const QImage img = ovra::test::renderWidget(burst, QSize(100, 100));
    EXPECT_EQ(img.pixelColor(50, 50).alpha(), 0);
    OFrameClock::pin(std::nullopt);
}

TEST(SpeedGauge, FractionNumberAndAccessibility) {
    struct Case {
        double value, max, f;
        const char* text;
    };
    // A maximum below 1 counts as 1, so 0.5 of 0.5 fills half the dial. The number text cuts off
    // decimals (0.6 shows 0), while 1234.5 / 1024 = 1.2056 shows as 1.21. Too large a value stops
    // at a full dial but keeps its text, and NaN and negative values count as 0.
    const Case cases[] = {{0, 100, 0, "0"},
                          {0.6, 100, 0.006, "0"},
                          {250, 200, 1, "250"},
                          {0.5, 0.5, 0.5, "0"},
                          {1234.5, 2000, 1234.5 / 2000, "1.21"},
                          {std::nan(""), 100, 0, "0"},
                          {-5, 100, 0, "0"}};
    for (const auto& c : cases) {
        OSpeedGauge gauge(c.value, c.max, QStringLiteral("写入"), {OColor::info}, {.size = 160, .active = true});
        EXPECT_NEAR(OSpeedGauge::fraction(c.value, gauge.maxValue()), c.f, 1e-12) << c.value;
        EXPECT_EQ(OSpeedGauge::numberText(c.value), QString::fromLatin1(c.text)) << c.value;
    }
    EXPECT_EQ(OSpeedGauge::accessibilityValue(1234.5), QStringLiteral("1.21 GB/s"));
    EXPECT_EQ(OSpeedGauge::accessibilityValue(std::numeric_limits<double>::infinity()).right(5), QStringLiteral(" GB/s"));
    OSpeedGauge gauge(512, 1000, QStringLiteral("读取"), {OColor::info}, {.size = 160, .active = false});
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&gauge);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("读取"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("512 MB/s"));
    EXPECT_DOUBLE_EQ(gauge.opacity(), 0.45);
    // Pinning the clock before setActive fixes the moment of the change; 0.3 later the dial is
    // fully opaque, with no real waiting.
    OFrameClock::pin(1.0);
    gauge.setActive(true);
    OFrameClock::pin(1.3);
    EXPECT_DOUBLE_EQ(gauge.opacity(), 1.0);
    OFrameClock::pin(std::nullopt);
}

TEST(SpeedGauge, DialOpensAtTheBottom) {
    QWidget host;
    // The host owns the gauge. At (40, 40) with size 160 its centre is 40 + 160 / 2 = 120, and a
    // value equal to the maximum fills the dial.
    auto* gauge =
        new OSpeedGauge(100, 100, QStringLiteral("写入"), {ODynColor{0xFF0000, 0xFF0000}}, {.size = 160, .active = true}, &host);
    gauge->move(40, 40);
    const QImage img = ovra::test::renderWidget(host, QSize(240, 240), Qt::white);
    const double c = 120, r = 80;
    EXPECT_GT(channelDistance(at(img, c, r, 270), Qt::white), 100); // 12 o'clock: on the dial
    EXPECT_GT(channelDistance(at(img, c, r, 180), Qt::white), 100); // 9 o'clock
    EXPECT_LT(channelDistance(at(img, c, r, 90), Qt::white), 40);   // 6 o'clock: the gap
}

TEST(CometSpinner, TurnsWithWallClockOrStandsStill) {
    // 220 degrees a second, taken modulo 360: two seconds make 440, which is 80.
    EXPECT_NEAR(OCometSpinner::angle(1.0), 220, 1e-9);
    EXPECT_NEAR(OCometSpinner::angle(2.0), 80, 1e-9);
    const auto stops = OCometSpinner::comet({QColor(255, 0, 0)});
    EXPECT_EQ(stops.front().second.alpha(), 0);
    EXPECT_EQ(stops[2].second, QColor(255, 0, 0));
    OCometSpinner spinner(14, {OColor::info});
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&spinner)->state().invisible);
}
