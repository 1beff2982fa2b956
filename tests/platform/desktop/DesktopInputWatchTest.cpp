#include "platform/desktop/DesktopInputWatch.h"

#include <gtest/gtest.h>

using namespace ovra;

// The cover is shaped in the X server's pixels: at a device pixel ratio above one the app's
// rectangles are scaled, and a fraction of a pixel is covered rather than left open.
TEST(DesktopInputWatch, NativeReachScalesTheAppsPixelsToTheServersGrowingOutward) {
    struct Case {
        const char* what;
        QRegion reach;
        qreal ratio;
        QRegion native;
    };
    const QRegion desktop(0, 0, 1440, 900);
    const QRegion withHole = desktop.subtracted(QRegion(0, 0, 1440, 28)).subtracted(QRegion(1120, 28, 320, 500));
    const Case cases[] = {
        {"a ratio of one keeps the region", withHole, 1.0, withHole},
        {"twice the pixels", withHole, 2.0,
         QRegion(0, 0, 2880, 1800).subtracted(QRegion(0, 0, 2880, 56)).subtracted(QRegion(2240, 56, 640, 1000))},
        {"a fractional ratio grows outward", QRegion(1, 1, 3, 3), 1.5, QRegion(1, 1, 5, 5)},
        {"an empty region stays empty", QRegion(), 2.0, QRegion()},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopInputWatch::nativeReach(c.reach, c.ratio), c.native) << c.what;
}
