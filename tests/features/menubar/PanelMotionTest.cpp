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
