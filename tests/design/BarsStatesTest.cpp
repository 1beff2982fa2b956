/*
 * Tests the small display widgets by two routes: static helpers are called with plain numbers, and
 * widgets or painters are drawn into an image whose pixels are read back. Animation is tested
 * without waiting, by pinning OFrameClock to one time, changing a value, pinning a later time and
 * reading again. The pinned time and the reduce-motion switch are static state that outlives a
 * test, so the clock is released with std::nullopt and reduce motion is set through a scope
 * object.
 */
#include "DesignTestSupport.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OSegmentBar.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OSkeleton.h"
#include "design/controls/OStatCard.h"
#include "design/motion/HoverLift.h"
#include "design/motion/OFrameClock.h"
#include "design/paint/OShadowEffect.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OUiText.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <limits>

using namespace ovra;
using ovra::test::channelDistance;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns reduce motion on for a scope. The destructor sets false and does not restore an earlier
// value, so an inner scope would end an outer one too. Create it before the widget or the change
// that has to stand still.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { OMotion::setReduceMotion(on); }
    ~ReduceMotion() { OMotion::setReduceMotion(false); }
};
} // namespace

TEST(DiskBar, FillWidthAndColoursFollowTheFraction) {
    struct Case {
        double f;
        double width;
    };
    // The fill is kept between the third argument and the full width: 0, -0.3 and NaN give 8, 1.3
    // gives 200 and 0.5 gives 100.
    const Case cases[] = {{0.5, 100}, {0, 8}, {-0.3, 8}, {1.3, 200}, {kNaN, 8}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ODiskBar::fillWidth(c.f, 200, 8), c.width) << c.f;
    ovra::test::ThemeGuard theme(OTheme::aurora());
    auto fillAt = [](double f) {
        QImage img(200, 8, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        ODiskBar::paintBar(p, QRectF(0, 0, 200, 8), f, f, false);
        p.end();
        // Mid-height and 6 px from the left, which is inside the fill for each fraction used here:
        // the smallest, 0.7799, fills about 156 of 200 px.
        return img.pixelColor(6, 4);
    };
    EXPECT_LE(channelDistance(fillAt(0.95), OColor::danger.resolve(false)), 30);
    // The warning colour starts at 0.78 itself; 0.7799 on the next line still gets the normal
    // colour.
    EXPECT_LE(channelDistance(fillAt(0.78), OColor::warning.resolve(false)), 30);
    EXPECT_LE(channelDistance(fillAt(0.7799), OColor::ringRose.resolve(false)), 30);
}

TEST(DiskBar, CaptionAddsARowOnlyWhenPresent) {
    ODiskBar bare(0.5, QString(), {.height = 8});
    ODiskBar captioned(0.5, QStringLiteral("已用 50%"), {.height = 8});
    EXPECT_EQ(bare.sizeHint().height(), 8);
    EXPECT_GT(captioned.sizeHint().height(), 8 + 8);
}

// Live figures change a little on every refresh; the spring (and the frame timer that
// drives it) runs only for changes a user can see.
TEST(DiskBar, OnlyVisibleChangesAnimate) {
    OFrameClock::pin(1.0);
    ODiskBar bar(0.5, QString(), {.height = 8});
    bar.resize(200, 8);
    bar.show();
    auto* ticker = bar.findChild<OTicker*>();
    ASSERT_NE(ticker, nullptr);
    struct Step {
        double fraction;
        bool animates;
    };
    // At 200 px a step of 0.001 is 0.2 px. The distance is taken from the fraction last shown, not
    // the one last set: 0.501 and 0.502 leave 0.5 on screen. Going from 0.503 back to 0.5 is 0.6
    // px, the repeated 0.5 is no move, and 0.55 is 10 px.
    const Step steps[] = {
        {0.501, false}, // 0.2 px
        {0.502, false}, // 0.4 px from what is shown
        {0.503, true},  // 0.6 px: the small steps added up to half a pixel
        {0.5, true},    {0.5, false}, {0.55, true},
    };
    double now = 100;
    for (const auto& s : steps) {
        OFrameClock::pin(now += 10); // each step after the last one settled
        // The clock is moved by hand, so the ticker has to be kicked to take the frame at the new
        // time. It then finds the spring settled and stops; otherwise a new start could not be
        // told from an old run.
        ticker->kick();
        ASSERT_FALSE(ticker->running());
        bar.setUsedFraction(s.fraction);
        EXPECT_EQ(ticker->running(), s.animates) << s.fraction;
        EXPECT_DOUBLE_EQ(bar.usedFraction(), s.fraction);
    }
    OFrameClock::pin(std::nullopt);
}

TEST(SegmentBar, SegmentsLayFromTheLeadingEdgeAndClip) {
    auto parts = OSegmentBar::layout({0.5, 0.3}, 200);
    // Each pair is a start and a width: 0.5 of 200 gives 100 px from 0, and 0.3 gives 60 px
    // starting where the first ends.
    EXPECT_DOUBLE_EQ(parts[0].second, 100);
    EXPECT_DOUBLE_EQ(parts[1].first, 100);
    EXPECT_DOUBLE_EQ(parts[1].second, 60);
    EXPECT_DOUBLE_EQ(OSegmentBar::clampFraction(1.4), 1);
    EXPECT_DOUBLE_EQ(OSegmentBar::clampFraction(-0.2), 0);
    EXPECT_DOUBLE_EQ(OSegmentBar::clampFraction(kNaN), 0);
    // Together 1.2 of the width: the first segment covers 0 to 120 and the second would run to
    // 240, so it is cut at 200. Columns 60 and 160 sample one segment each.
    OSegmentBar bar({{1, 0.6, OColor::danger}, {2, 0.6, OColor::info}}, 10);
    const QImage img = ovra::test::renderWidget(bar, QSize(200, 10));
    EXPECT_LE(channelDistance(img.pixelColor(60, 5), OColor::danger.resolve(false)), 10);
    EXPECT_LE(channelDistance(img.pixelColor(160, 5), OColor::info.resolve(false)), 10);
    EXPECT_EQ(img.pixelColor(199, 0).alpha(), 0); // the capsule clips the overflow
}

TEST(SegmentBar, FractionChangesSpringColourChangesDoNot) {
    OSegmentBar bar({{1, 0.3, OColor::danger}}, 10);
    // Sets the 200 px width that the later renders, which pass no size, are measured against. The
    // segment ends at column 60 here and at 100 once settled.
    ovra::test::renderWidget(bar, QSize(200, 10));
    OFrameClock::pin(1.0);
    bar.setSegments({{1, 0.5, OColor::danger}});
    OFrameClock::pin(1.1);
    const QImage moving = ovra::test::renderWidget(bar);
    EXPECT_EQ(moving.pixelColor(95, 5).alpha(), 255);
    EXPECT_LT(channelDistance(moving.pixelColor(99, 5), OColor::surfaceAlt.resolve(false)), 10); // not yet at 100
    OFrameClock::pin(5.0);
    const QImage settled = ovra::test::renderWidget(bar);
    EXPECT_LE(channelDistance(settled.pixelColor(98, 5), OColor::danger.resolve(false)), 10);
    OFrameClock::pin(std::nullopt);
}

TEST(IconTile, GeometryColoursAndShadow) {
    EXPECT_DOUBLE_EQ(OIconTile::cornerRadius(36), 10.8);
    EXPECT_DOUBLE_EQ(OIconTile::symbolSize(28), 14);
    ovra::test::ThemeGuard theme(OTheme::magenta());
    OIconTile fallback("folder.fill", {}, {.size = 36, .flat = false});
    EXPECT_EQ(fallback.colors(), OTheme::magenta().gradient);
    QImage img(36, 36, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        OIconTile::paint(p, img.rect(), "folder.fill", {QColor(200, 40, 40)}, true);
    }
    // Row 3 lies above the symbol: half of 36 is 18 px, which centred begins at row 9. The sample
    // is therefore the plate alone, the given colour at about 14 percent.
    const QColor bg = img.pixelColor(18, 3);
    EXPECT_NEAR(bg.alphaF(), 0.14, 0.02);
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
    QWidget host;
    auto* tile = new OIconTile("doc.fill", {OColor::info}, {.size = 36, .flat = false}, &host);
    tile->move(20, 20);
    ovra::test::renderWidget(host, QSize(80, 80));
    const auto layers = qobject_cast<OShadowEffect*>(tile->graphicsEffect())->layers();
    ASSERT_EQ(layers.size(), 1);
    EXPECT_NEAR(layers[0].color.alphaF(), 0.35, 0.01);
    EXPECT_EQ(layers[0].radius, 6);
    EXPECT_EQ(layers[0].offset, QPointF(0, 3));
}

TEST(StatCardAndHeader, LayoutRules) {
    OStatCard card("bolt.fill", {}, QStringLiteral("12,345,678,901 MB"), QStringLiteral("说明"));
    EXPECT_EQ(card.tile()->size(), QSize(36, 36));
    EXPECT_EQ(card.tile()->pos(), QPoint(16, 16));
    EXPECT_DOUBLE_EQ(card.lift()->amount(), 2);
    OHeaderBar plain(QStringLiteral("监控"), QString());
    EXPECT_EQ(plain.subtitleLabel(), nullptr);
    // A single space still counts as a subtitle and gets a label; only an empty string leaves it
    // out.
    OHeaderBar blank(QStringLiteral("监控"), QStringLiteral(" "));
    ASSERT_NE(blank.subtitleLabel(), nullptr);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new OHeaderBar(QStringLiteral("硬件"), QStringLiteral("概览"), new QLabel(QStringLiteral("尾")));
    layout->addWidget(header);
    layout->addStretch();
    ovra::test::renderWidget(host, QSize(600, 200));
    EXPECT_EQ(header->width(), 600);
    EXPECT_EQ(header->titleLabel()->x(), 24);
    EXPECT_EQ(header->titleLabel()->y(), 16);
    EXPECT_EQ(header->titleLabel()->textFormat(), Qt::PlainText);
}

TEST(Skeleton, SizesShimmerAndReduceMotion) {
    OSkeleton fixed({.width = 120.0, .height = 14, .cornerRadius = 6});
    ovra::test::renderWidget(fixed);
    EXPECT_EQ(fixed.size(), QSize(120, 14));
    EXPECT_TRUE(fixed.shimmering());
    // Over one pass the band moves from 60 px left of a 100 px skeleton to its right edge, 160 px
    // in all, so at the end it has left the skeleton.
    EXPECT_DOUBLE_EQ(OSkeleton::bandOffset(100, 0), -60);
    EXPECT_DOUBLE_EQ(OSkeleton::bandOffset(100, 1), 100);
    // Must come before the next skeleton is built and drawn; that one then shows the flat base
    // colour without a band.
    ReduceMotion reduce(true);
    OSkeleton still({.width = 120.0, .height = 14, .cornerRadius = 6});
    const QImage img = ovra::test::renderWidget(still);
    EXPECT_FALSE(still.shimmering());
    EXPECT_LE(channelDistance(img.pixelColor(60, 7), OColor::surfaceAlt.resolve(false)), 2);
}

TEST(Skeleton, RowsAreOneLoadingElementWithAShortLastLine) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* rows = new OSkeletonRows(3);
    layout->addWidget(rows);
    ovra::test::renderWidget(host, QSize(500, 120));
    ASSERT_EQ(rows->lines().size(), 3);
    EXPECT_GT(rows->lines()[0]->width(), 400);
    EXPECT_LE(rows->lines()[2]->width(), 160);
    EXPECT_EQ(rows->lines()[1]->y() - rows->lines()[0]->y(), 11 + 8);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rows);
    EXPECT_EQ(a->text(QAccessible::Name), oUiText("加载中"));
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows->lines()[0])->state().invisible);
    EXPECT_TRUE(OSkeletonRows(0).lines().isEmpty());
    OSkeletonRows one(1);
    EXPECT_EQ(one.lines()[0]->maximumWidth(), 160);
}

TEST(EmptyState, KindsAndEntrance) {
    ovra::test::ThemeGuard theme(OTheme::sunset());
    EXPECT_EQ(OEmptyState::tints(OEmptyState::Kind::success), (ODynColors{OColor::accentTeal, OColor::success}));
    EXPECT_EQ(OEmptyState::tints(OEmptyState::Kind::error), (ODynColors{OColor::warning, OColor::accentPink}));
    EXPECT_EQ(OEmptyState::tints(OEmptyState::Kind::neutral), OTheme::sunset().gradient);
    EXPECT_EQ(OEmptyState::tints(OEmptyState::Kind::loading), OTheme::sunset().gradient);
    // Pinned before the panel is built and drawn so that its entrance starts at a known time; at
    // that time the icon is at 0.7 scale and fully transparent.
    OFrameClock::pin(3.0);
    OEmptyState panel("checkmark.circle.fill", QStringLiteral("清理完成"), QStringLiteral("已释放空间"),
                      OEmptyState::Kind::success);
    ovra::test::renderWidget(panel, QSize(500, 400));
    EXPECT_NEAR(panel.iconScale(), 0.7, 1e-6);
    EXPECT_NEAR(panel.iconOpacity(), 0, 1e-6);
    OFrameClock::pin(10.0);
    // Read without a new render, so the scale has to follow the clock and not the last paint.
    EXPECT_NEAR(panel.iconScale(), 1, 1e-3);
    OFrameClock::pin(std::nullopt);
    ReduceMotion reduce(true);
    OEmptyState still("xmark.circle.fill", QStringLiteral("失败"), QString(), OEmptyState::Kind::error);
    EXPECT_DOUBLE_EQ(still.iconScale(), 1);
    EXPECT_DOUBLE_EQ(still.iconOpacity(), 1);
}

TEST(Checkbox, ClicksReportAndStateAnimates) {
    int toggles = 0;
    OCheckbox box(false, {OColor::info}, [&] { ++toggles; });
    ovra::test::renderWidget(box);
    EXPECT_EQ(box.size(), QSize(19, 19));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(0, 0)); // a corner counts
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(box.isOn()); // the caller owns the state
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
    EXPECT_EQ(a->text(QAccessible::Name), oUiText("勾选"));
    EXPECT_EQ(a->text(QAccessible::Value), oUiText("未选中"));
    OFrameClock::pin(1.0);
    // The state and its accessible value change at once, while the drawn amount starts at 0 and
    // springs to 1.
    box.setOn(true);
    EXPECT_EQ(a->text(QAccessible::Value), oUiText("已选中"));
    EXPECT_NEAR(box.amount(), 0, 1e-9);
    OFrameClock::pin(4.0);
    EXPECT_NEAR(box.amount(), 1, 1e-3);
    const QImage on = ovra::test::renderWidget(box);
    EXPECT_LE(channelDistance(on.pixelColor(3, 9), OColor::info.resolve(false)), 12);
    OFrameClock::pin(std::nullopt);
    ReduceMotion reduce(true);
    box.setOn(false);
    EXPECT_DOUBLE_EQ(box.amount(), 0);
}

TEST(LiveDot, PulseRingAndReduceMotion) {
    EXPECT_DOUBLE_EQ(OLiveDot::ringScale(0), 1);
    // Over one pulse the ring grows to 2.6 times its size while fading from 0.55 to nothing, so it
    // is gone before it starts again.
    EXPECT_NEAR(OLiveDot::ringScale(1), 2.6, 1e-9);
    EXPECT_NEAR(OLiveDot::ringOpacity(0), 0.55, 1e-9);
    EXPECT_NEAR(OLiveDot::ringOpacity(1), 0, 1e-9);
    QWidget host;
    auto* dot = new OLiveDot(OColor::success, 7, &host);
    dot->move(20, 20);
    ovra::test::renderWidget(host, QSize(50, 50));
    EXPECT_TRUE(dot->pulsing());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(dot)->state().invisible);
    ReduceMotion reduce(true);
    OLiveDot still(OColor::success, 7);
    ovra::test::renderWidget(still);
    EXPECT_FALSE(still.pulsing());
}
