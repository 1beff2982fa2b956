// The roll of a changed figure as plain glyph data: which characters stand, which leave and
// which arrive, where and how far along.
#include "design/motion/RollingText.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace ovra {
namespace {

using G = RolledGlyph;

TEST(DigitRollTest, PlacesLineUpAtTheRightAndOnlyChangedOnesRoll) {
    struct Case {
        const char* from;
        const char* to;
        double progress;
        std::vector<G> glyphs;
    };
    const QString deg = QStringLiteral("°");
    const Case cases[] = {
        // At rest before and after.
        {"64°", "71°", 0, {{"6", 0, 0, 1}, {"4", 1, 0, 1}, {deg, 2, 0, 1}}},
        {"64°", "71°", 1, {{"7", 0, 0, 1}, {"1", 1, 0, 1}, {deg, 2, 0, 1}}},
        // Half way: the old digit half risen and faded, the new one half up from below.
        {"64°", "71°", 0.5, {{"6", 0, -0.5, 0.5}, {"7", 0, 0.5, 0.5}, {"4", 1, -0.5, 0.5}, {"1", 1, 0.5, 0.5}, {deg, 2, 0, 1}}},
        // Only the changed place moves.
        {"64°", "65°", 0.25, {{"6", 0, 0, 1}, {"4", 1, -0.25, 0.75}, {"5", 1, 0.75, 0.25}, {deg, 2, 0, 1}}},
        // A longer new text: places meet at the right end, the new leading digit rises alone.
        {"99°",
         "100°",
         0.5,
         {{"1", 0, 0.5, 0.5}, {"9", 1, -0.5, 0.5}, {"0", 1, 0.5, 0.5}, {"9", 2, -0.5, 0.5}, {"0", 2, 0.5, 0.5}, {deg, 3, 0, 1}}},
        // A shorter one: the old leading digit leaves from the place before the new text.
        {"100°", "99°", 0, {{"1", -1, 0, 1}, {"0", 0, 0, 1}, {"0", 1, 0, 1}, {deg, 2, 0, 1}}},
        {"100°",
         "99°",
         0.5,
         {{"1", -1, -0.5, 0.5},
          {"0", 0, -0.5, 0.5},
          {"9", 0, 0.5, 0.5},
          {"0", 1, -0.5, 0.5},
          {"9", 1, 0.5, 0.5},
          {deg, 2, 0, 1}}},
        {"100°", "99°", 1, {{"9", 0, 0, 1}, {"9", 1, 0, 1}, {deg, 2, 0, 1}}},
        // Out of range or no number: clamped; no number counts as done.
        {"1", "2", -3, {{"1", 0, 0, 1}}},
        {"1", "2", 7, {{"2", 0, 0, 1}}},
        {"1", "2", std::numeric_limits<double>::quiet_NaN(), {{"2", 0, 0, 1}}},
        {"", "", 0.5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " at " + std::to_string(c.progress));
        const auto got = digitRoll(QString::fromUtf8(c.from), QString::fromUtf8(c.to), c.progress);
        ASSERT_EQ(got.size(), c.glyphs.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.glyphs[i].text) << i;
            EXPECT_EQ(got[i].cell, c.glyphs[i].cell) << i;
            EXPECT_DOUBLE_EQ(got[i].rise, c.glyphs[i].rise) << i;
            EXPECT_DOUBLE_EQ(got[i].opacity, c.glyphs[i].opacity) << i;
        }
    }
}

} // namespace
} // namespace ovra
