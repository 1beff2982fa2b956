#include "platform/desktop/ScreenArea.h"

#include <gtest/gtest.h>

using namespace ovra;

// The cover is shaped in the X server's pixels: each screen's piece is scaled from that screen's
// top-left corner (where the toolkit keeps it), and a fraction of a pixel is covered rather than
// left open.
TEST(ScreenArea, ToNativeMapsEachPieceByItsScreenGrowingOutward) {
    const ScreenArea one{{0, 0, 1440, 900}, {0, 0, 1440, 900}, {}};
    // Two X screens of 1440x900 side by side, the app at a scale of 2.
    const std::vector<ScreenArea> twice{{{0, 0, 720, 450}, {0, 0, 720, 450}, {0, 0, 1440, 900}},
                                        {{1440, 0, 720, 450}, {1440, 0, 720, 450}, {1440, 0, 1440, 900}}};
    const ScreenArea half{{0, 0, 960, 600}, {0, 0, 960, 600}, {0, 0, 1440, 900}};
    struct Case {
        const char* what;
        QRegion reach;
        std::vector<ScreenArea> screens;
        QRegion native;
    };
    const QRegion withHole = QRegion(0, 0, 1440, 900).subtracted(QRegion(0, 0, 1440, 28)).subtracted(QRegion(1120, 28, 320, 500));
    const Case cases[] = {
        {"a ratio of one keeps the region", withHole, {one}, withHole},
        {"two screens at twice the pixels, each from its own corner", QRegion(0, 14, 720, 436) + QRegion(1440, 14, 720, 436),
         twice, QRegion(0, 28, 2880, 872)},
        {"a piece on the second screen only", QRegion(1500, 100, 10, 10), twice, QRegion(1560, 200, 20, 20)},
        {"a fractional ratio grows outward", QRegion(1, 1, 3, 3), {half}, QRegion(1, 1, 5, 5)},
        {"a piece on no screen is dropped", QRegion(800, 0, 100, 100), twice, QRegion()},
        {"an empty region stays empty", QRegion(), twice, QRegion()},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenAreas::toNative(c.reach, c.screens), c.native) << c.what;
}

TEST(ScreenArea, PointsMapBothWaysFromTheScreensCorner) {
    const ScreenArea second{{1440, 0, 720, 450}, {1440, 0, 720, 450}, {1440, 0, 1440, 900}};
    EXPECT_DOUBLE_EQ(second.ratio(), 2.0);
    EXPECT_EQ(second.toNative({2120, 7}), QPoint(2800, 14));
    EXPECT_EQ(second.fromNative({2800, 14}), QPoint(2120, 7));
    const ScreenArea plain{{1440, 0, 1440, 900}, {1440, 0, 1440, 900}, {}};
    EXPECT_EQ(plain.toNative({2000, 10}), QPoint(2000, 10));
}

// The X work area is one rectangle across all screens: each screen keeps its own part of it, in
// the app's pixels, unless a screen already states its bars.
TEST(ScreenArea, EachScreenTakesItsPartOfTheWorkArea) {
    const ScreenArea first{{0, 0, 1440, 900}, {0, 0, 1440, 900}, {}};
    const ScreenArea second{{1440, 0, 1440, 900}, {1440, 0, 1440, 900}, {}};
    const ScreenArea firstAtTwo{{0, 0, 720, 450}, {0, 0, 720, 450}, {0, 0, 1440, 900}};
    const ScreenArea secondAtTwo{{1440, 0, 720, 450}, {1440, 0, 720, 450}, {1440, 0, 1440, 900}};
    const auto available = [](ScreenArea s, QRect a) {
        s.available = a;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<ScreenArea> screens;
        QRect workArea;
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        {"a left bar on the first screen", {first, second}, {44, 0, 2836, 900}, {{44, 0, 1396, 900}, {1440, 0, 1440, 900}}},
        {"a right bar on the second screen", {first, second}, {0, 0, 2836, 900}, {{0, 0, 1440, 900}, {1440, 0, 1396, 900}}},
        {"a top bar across both", {first, second}, {0, 28, 2880, 872}, {{0, 28, 1440, 872}, {1440, 28, 1440, 872}}},
        {"the app at a scale of 2", {firstAtTwo, secondAtTwo}, {44, 0, 2836, 900}, {{22, 0, 698, 450}, {1440, 0, 720, 450}}},
        {"no bar", {first, second}, {0, 0, 2880, 900}, {{0, 0, 1440, 900}, {1440, 0, 1440, 900}}},
        {"no work area", {first, second}, {}, {{0, 0, 1440, 900}, {1440, 0, 1440, 900}}},
        {"a screen that states its bars keeps them",
         {available(first, {0, 0, 1440, 856}), second},
         {44, 0, 2836, 900},
         {{0, 0, 1440, 856}, {1440, 0, 1440, 900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = ScreenAreas::withWorkArea(c.screens, c.workArea);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].available, c.expected[i]) << "screen " << i;
            EXPECT_EQ(got[i].geometry, c.screens[i].geometry);
        }
    }
}
