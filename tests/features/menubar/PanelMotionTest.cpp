#include "design/motion/OMotion.h"
#include "features/menubar/PanelData.h"
#include "features/menubar/PanelMotion.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ovra {
namespace {

class PanelMotionTest : public ::testing::Test {
protected:
    void TearDown() override { OMotion::setReduceMotion(false); }
};

// A bar's fill on the 108-point track while it glides: start, middle (ease-out runs ahead of a
// straight line), end; the first value of a bar and values out of range.
TEST_F(PanelMotionTest, BarsGlideForFourTenthsOfASecondEasingOut) {
    struct Step {
        double at;
        std::optional<double> set; // a new fraction given at `at`
        double width;              // overviewBarWidth of the shown fraction
        bool moving;
    };
    const double ease = PanelMotionCurves::barFill.value(0.25);
    ASSERT_GT(ease, 0.625) << "ease-out runs ahead of a straight line";
    const Step steps[] = {
        {10.0, 0.25, 27, false}, // the first value stands at once
        {10.5, 0.75, 27, true},  // the glide starts from where the bar is
        {10.75, std::nullopt, 108 * (0.25 + 0.5 * ease), true},
        {11.0, std::nullopt, 81, false}, // 0.4 s later it stands at the new value
        {11.25, 0.75, 81, false},        // the same value again starts nothing
        {12.0, 1.5, 81, true},           // beyond the track: glides to the full track
        {12.5, std::nullopt, 108, false},
        {13.0, std::numeric_limits<double>::quiet_NaN(), 108, true},
        {13.5, std::nullopt, 3, false}, // no number: down to the 3-point sliver
    };
    PanelMotion motion;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        if (s.set) motion.setBar("cpu", *s.set, s.at);
        EXPECT_NEAR(PanelData::overviewBarWidth(motion.bar("cpu", s.at, -1)), s.width, 1e-9);
        EXPECT_EQ(motion.animating(s.at), s.moving);
    }
    EXPECT_EQ(motion.bar("unknown", 1, 0.4), 0.4);
}

TEST_F(PanelMotionTest, AChangeOfFigureRollsThenRests) {
    PanelMotion motion;
    const QString a = QStringLiteral("64°"), b = QStringLiteral("71°");
    const double roll = PanelMotionCurves::digitRoll.duration;
    motion.setFigure("cpu", a, -1);
    EXPECT_EQ(motion.figure("cpu", a, -1), digitRoll(a, a, 1)) << "the first text stands at once";
    EXPECT_FALSE(motion.animating(-1));
    motion.setFigure("cpu", b, 0);
    EXPECT_EQ(motion.figure("cpu", b, 0), digitRoll(a, b, 0));
    EXPECT_EQ(motion.figure("cpu", b, roll / 2), digitRoll(a, b, PanelMotionCurves::digitRoll.value(roll / 2)));
    EXPECT_TRUE(motion.animating(roll / 2));
    EXPECT_EQ(motion.figure("cpu", b, roll), digitRoll(b, b, 1));
    EXPECT_FALSE(motion.animating(roll));
    // A new value during a roll starts the next roll from the arriving text.
    motion.setFigure("cpu", a, 7);
    motion.setFigure("cpu", QStringLiteral("80°"), 7.0625);
    EXPECT_EQ(motion.figure("cpu", {}, 7.0625), digitRoll(a, QStringLiteral("80°"), 0));
    EXPECT_EQ(motion.figure("other", b, 7), digitRoll(b, b, 1));
}

// The frames a panel draws for one change, paced at half a device pixel: none before the end
// for a change worth less, then at most one a display frame, each one a visible move.
TEST_F(PanelMotionTest, AFrameOnlyForAMoveOfHalfADevicePixel) {
    struct Case {
        double from, to, dpr;
        int fewest, most; // frames, the settling one included
    };
    const Case cases[] = {
        {0.300, 0.302, 1, 1, 1},   // 0.22 px on the 108-point track
        {0.300, 0.302, 2, 1, 1},   // 0.43 px at twice the pixels
        {0.300, 0.306, 1, 2, 2},   // 0.65 px: one frame half way, one at the end
        {0.300, 0.306, 2, 2, 3},   // 1.3 px
        {0.300, 0.700, 1, 15, 26}, // 43 px: close to every display frame
    };
    const double tick = 0.016, barPixels = 108;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " at " << c.dpr);
        PanelMotion motion;
        motion.setBar("cpu", c.from, 0);
        motion.setBar("cpu", c.to, 1);
        // Frames until the one at the glide's end, which shows where the bar settles.
        const double end = 1 + PanelMotionCurves::barFill.settleTime() - 1e-9;
        int frames = 0;
        double t = 1, shown = c.from;
        while (t < end && frames < 100) {
            t = motion.nextFrameAt(t, barPixels * c.dpr, 24 * c.dpr, tick);
            ASSERT_TRUE(std::isfinite(t));
            const double now = motion.bar("cpu", t, -1);
            if (t < end) {
                EXPECT_GE(std::abs(now - shown) * barPixels * c.dpr, 0.5) << "a frame that shows no move";
            }
            shown = now;
            ++frames;
        }
        EXPECT_GE(frames, c.fewest);
        EXPECT_LE(frames, c.most);
        EXPECT_NEAR(shown, c.to, 1e-6);
    }
    // A rolling figure moves its digits by a whole line: a frame on most display frames.
    PanelMotion motion;
    motion.setFigure("t", QStringLiteral("64°"), 0);
    motion.setFigure("t", QStringLiteral("71°"), 1);
    int frames = 0;
    const double rolled = 1 + PanelMotionCurves::digitRoll.settleTime() - 1e-9;
    for (double t = 1; t < rolled && frames < 100; ++frames) t = motion.nextFrameAt(t, barPixels, 24, tick);
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 23);
    OMotion::setReduceMotion(true);
    EXPECT_FALSE(std::isfinite(motion.nextFrameAt(1, barPixels, 24, tick)));
}

// With reduce motion on, every new value stands at once, and a glide under way ends at once.
TEST_F(PanelMotionTest, ReduceMotionSetsValuesAtOnce) {
    PanelMotion motion;
    motion.setBar("b", 0.2, 1);
    motion.setFigure("f", QStringLiteral("1"), 1);
    motion.setBar("b", 0.6, 2);
    motion.setFigure("f", QStringLiteral("2"), 2);
    ASSERT_TRUE(motion.animating(2.1));
    OMotion::setReduceMotion(true);
    EXPECT_FALSE(motion.animating(2.1));
    EXPECT_DOUBLE_EQ(motion.bar("b", 2.1, 0), 0.6);
    EXPECT_EQ(motion.figure("f", {}, 2.1), digitRoll(QStringLiteral("2"), QStringLiteral("2"), 1));
    motion.setBar("b", 0.9, 3);
    motion.setFigure("f", QStringLiteral("3"), 3);
    OMotion::setReduceMotion(false);
    EXPECT_DOUBLE_EQ(motion.bar("b", 3, 0), 0.9);
    EXPECT_EQ(motion.figure("f", {}, 3), digitRoll(QStringLiteral("3"), QStringLiteral("3"), 1));
    EXPECT_FALSE(motion.animating(3));
}

} // namespace
} // namespace ovra
