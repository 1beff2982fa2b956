// Where a tray click took place, where its panel opens and where a press closes it, on one and two
// screens, with bars on each edge, at the app's scales 1 and 2 and a compositor's scale of 1.5,
// with host points in the windowing system's pixels and in a compositor's device pixels.
#include "features/menubar/TrayAnchor.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace ovra {
namespace {

using Screens = std::vector<ScreenArea>;

ScreenArea plain(QRect g) { return {g, g, {}}; }
ScreenArea withArea(QRect g, QRect available) { return {g, available, {}}; }
// A screen the app scales by `ratio` (the toolkit keeps its top-left corner where the X server has it).
ScreenArea scaled(QRect native, qreal ratio) {
    const QRect g(native.topLeft(), QSize(qRound(native.width() / ratio), qRound(native.height() / ratio)));
    return {g, g, native};
}

struct Setup {
    const char* name;
    Screens screens;
};

const Setup top{"a top bar", {withArea({0, 0, 1440, 900}, {0, 28, 1440, 872})}};
const Setup bottom{"a bottom bar", {withArea({0, 0, 1440, 900}, {0, 0, 1440, 856})}};
const Setup left{"a left bar", {withArea({0, 0, 1440, 900}, {44, 0, 1396, 900})}};
const Setup right{"a right bar", {withArea({0, 0, 1440, 900}, {0, 0, 1396, 900})}};
// An X server of a compositor knows nothing of its bars.
const Setup twoUnknown{"two screens, no bar stated", {plain({0, 0, 1440, 900}), plain({1440, 0, 1440, 900})}};
const Setup twoAtTwo{"two screens at the app's scale 2", {scaled({0, 0, 1440, 900}, 2), scaled({1440, 0, 1440, 900}, 2)}};
// Plasma at 1.5: its X server counts the compositor's logical pixels, its tray sends device pixels.
const Setup plasmaBottom{"Plasma, a bottom panel", {withArea({0, 0, 2160, 1350}, {0, 0, 2160, 1306})}};
const Setup plasmaLeftTwo{"Plasma, a left panel on the first of two screens",
                          {withArea({0, 0, 2160, 1350}, {44, 0, 2116, 1350}), plain({2160, 0, 2160, 1350})}};

TEST(TrayAnchor, FindsTheScreenAndBarOfTheClickInTheUnitsTheHostSends) {
    struct Case {
        const char* name;
        const Setup& setup;
        std::optional<QPoint> reported, pointer;
        qreal deviceScale;
        TrayClick expected;
    };
    const Case cases[] = {
        {"a screen point in the top bar", top, QPoint(1372, 14), {}, 0, {{1372, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"a screen point in a bottom bar",
         bottom,
         QPoint(1300, 878),
         {},
         0,
         {{1300, 878}, 0, {0, 856, 1440, 44}, BarEdge::bottom}},
        {"a screen point in a left bar", left, QPoint(22, 880), {}, 0, {{22, 880}, 0, {0, 0, 44, 900}, BarEdge::left}},
        {"a screen point in a right bar", right, QPoint(1418, 450), {}, 0, {{1418, 450}, 0, {1396, 0, 44, 900}, BarEdge::right}},
        {"a screen point off any bar", top, QPoint(700, 500), {}, 0, {{700, 500}, 0, {}, BarEdge::none}},
        {"a point on the second screen, its bar taken",
         twoUnknown,
         QPoint(2600, 12),
         {},
         0,
         {{2600, 12}, 1, {1440, 0, 1440, 28}, BarEdge::top}},
        {"the X server's pixels at the app's scale 2, second screen",
         twoAtTwo,
         QPoint(2800, 14),
         {},
         0,
         {{2120, 7}, 1, {1440, 0, 720, 14}, BarEdge::top}},
        {"the X server's pixels at the app's scale 2, first screen",
         twoAtTwo,
         QPoint(1380, 14),
         {},
         0,
         {{690, 7}, 0, {0, 0, 720, 14}, BarEdge::top}},
        {"device pixels at 1.5 past the X screen",
         plasmaBottom,
         QPoint(2835, 1992),
         {},
         0,
         {{1890, 1328}, 0, {0, 1306, 2160, 44}, BarEdge::bottom}},
        {"device pixels at the desktop's scale, a left panel",
         plasmaLeftTwo,
         QPoint(33, 1950),
         {},
         1.5,
         {{22, 1300}, 0, {0, 0, 44, 1350}, BarEdge::left}},
        {"device pixels on the second screen, its panel taken like the first's",
         plasmaLeftTwo,
         QPoint(3273, 1950),
         {},
         1.5,
         {{2182, 1300}, 1, {2160, 0, 44, 1350}, BarEdge::left}},
        // Icon-relative points, or none: the end of the primary screen's bar.
        {"icon-relative, top bar", top, QPoint(10, 14), {}, 0, {{1439, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"icon-relative, bottom bar", bottom, QPoint(10, 14), {}, 0, {{1439, 878}, 0, {0, 856, 1440, 44}, BarEdge::bottom}},
        {"icon-relative, left bar: its lower end", left, QPoint(10, 14), {}, 0, {{22, 899}, 0, {0, 0, 44, 900}, BarEdge::left}},
        {"icon-relative, right bar", right, QPoint(10, 14), {}, 0, {{1418, 899}, 0, {1396, 0, 44, 900}, BarEdge::right}},
        {"icon-relative, no bar stated", twoUnknown, QPoint(10, 14), {}, 0, {{1439, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"no point, no bar stated, at the app's scale 2", twoAtTwo, {}, {}, 0, {{719, 7}, 0, {0, 0, 720, 14}, BarEdge::top}},
        {"off every screen at every scale", top, QPoint(-5, 30000), {}, 0, {{1439, 14}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        // Where the pointer's position holds, it decides.
        {"the pointer confirms a point in the corner cell",
         top,
         QPoint(20, 12),
         QPoint(22, 10),
         0,
         {{20, 12}, 0, {0, 0, 1440, 28}, BarEdge::top}},
        {"the pointer on the second screen over an icon-relative point",
         twoUnknown,
         QPoint(10, 14),
         QPoint(2000, 10),
         0,
         {{2000, 10}, 1, {1440, 0, 1440, 28}, BarEdge::top}},
        {"the pointer contradicts a far point",
         top,
         QPoint(700, 14),
         QPoint(1372, 12),
         0,
         {{1372, 12}, 0, {0, 0, 1440, 28}, BarEdge::top}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup.name) + ": " + c.name);
        const TrayClick got = TrayAnchor::of({c.reported, c.pointer, c.setup.screens, c.deviceScale});
        EXPECT_EQ(got.at, c.expected.at);
        EXPECT_EQ(got.screen, c.expected.screen);
        EXPECT_EQ(got.bar, c.expected.bar);
        EXPECT_EQ(got.edge, c.expected.edge);
    }
}

// The panel opens against the bar its click came on, next to the click, within its screen and off
// every bar of it.
TEST(TrayAnchor, ThePanelTouchesItsBarNextToTheClickOnItsScreen) {
    struct Case {
        const Setup& setup;
        QPoint click;
        QPoint expected;
    };
    const QSize size(300, 400);
    const Case cases[] = {
        {top, {1372, 14}, {1140, 28}},
        {bottom, {1300, 878}, {1140, 456}},
        {left, {22, 880}, {44, 500}},
        {right, {1418, 450}, {1096, 250}},
        {top, {700, 300}, {550, 314}}, // on no bar: below the click
        {top, {700, 800}, {550, 386}}, // no room below: above it
        {twoUnknown, {2600, 12}, {2450, 28}},
        {twoAtTwo, {2120, 7}, {1860, 14}},
        {plasmaBottom, {1890, 1328}, {1740, 906}},
        {plasmaLeftTwo, {2182, 1300}, {2204, 950}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup.name) + " at " + std::to_string(c.click.x()) + "," + std::to_string(c.click.y()));
        const TrayClick click = TrayAnchor::at(c.click, c.setup.screens);
        const QPoint got = TrayAnchor::placement(size, click, c.setup.screens);
        EXPECT_EQ(got, c.expected);
        const QRect panel(got, size);
        const auto& screen = c.setup.screens[static_cast<std::size_t>(click.screen)];
        EXPECT_TRUE(screen.geometry.contains(panel));
        for (const QRect& bar : TrayAnchor::bars(c.setup.screens, static_cast<std::size_t>(click.screen)))
            EXPECT_FALSE(bar.intersects(panel));
        if (click.edge != BarEdge::none) EXPECT_TRUE(panel.adjusted(-1, -1, 1, 1).intersects(click.bar)) << "not against its bar";
    }
}

// A press anywhere closes the panel but on it and on every bar of every screen, whose items keep
// their clicks.
TEST(TrayAnchor, APressClosesThePanelAnywhereButOnItAndOnEveryBar) {
    struct Case {
        const Setup& setup;
        QRect panel;
        std::vector<QPoint> heard, passed;
    };
    const Case cases[] = {
        {top, {1140, 28, 300, 400}, {{300, 600}, {1139, 100}, {0, 28}}, {{300, 14}, {1372, 27}, {1200, 100}}},
        {bottom, {1140, 456, 300, 400}, {{300, 14}, {300, 855}}, {{300, 856}, {1300, 878}, {1200, 500}}},
        {left, {44, 500, 300, 400}, {{44, 10}, {400, 100}}, {{10, 10}, {43, 890}, {100, 600}}},
        {right, {1096, 250, 300, 400}, {{1395, 10}, {100, 100}}, {{1396, 10}, {1420, 890}, {1100, 300}}},
        {twoUnknown,
         {2450, 28, 300, 400},
         {{100, 500}, {2000, 500}, {1439, 28}, {1440, 28}},
         {{100, 10}, {2600, 12}, {2500, 100}}},
        {twoAtTwo, {1860, 14, 300, 400}, {{100, 14}, {1500, 200}}, {{100, 5}, {1500, 13}, {1900, 100}}},
        {plasmaLeftTwo, {2204, 950, 300, 400}, {{44, 10}, {2204, 10}, {3000, 100}}, {{10, 10}, {2170, 10}, {2300, 1000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.name);
        const QRegion reach = TrayAnchor::pressReach(c.setup.screens, c.panel);
        for (const QPoint p : c.heard) EXPECT_TRUE(reach.contains(p)) << p.x() << "," << p.y();
        for (const QPoint p : c.passed) EXPECT_FALSE(reach.contains(p)) << p.x() << "," << p.y();
    }
}

} // namespace
} // namespace ovra
