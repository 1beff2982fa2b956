/*
 * Pins the six built-in themes, the lookup by identifier, equality and the shared current theme.
 * The order of the table matters here, because the checks address themes by position. One test
 * changes the shared store and puts aurora back, so that other tests in the process start from the
 * default.
 */
#include "design/tokens/OColor.h"
#include "design/tokens/OTheme.h"

#include <gtest/gtest.h>

using namespace ovra;

TEST(Themes, AllHasSixInPickerOrder) {
    const auto& all = OTheme::all();
    ASSERT_EQ(all.size(), 6);
    const char* ids[] = {"aurora", "ocean", "sunset", "terminal", "magenta", "graphite"};
    const char* names[] = {"极光", "深海", "暖阳", "终端", "品红", "石墨"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].id, ids[i]);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].gradient.size(), 3);
        EXPECT_EQ(all[i].ring.size(), 4);
        // True for positions 1 to 4, so the first and last themes, aurora and graphite, keep an
        // uncoloured menu bar.
        EXPECT_EQ(all[i].menuBarColored, i >= 1 && i <= 4);
        // Every built-in accent repeats a gradient colour: the first for magenta, else the second.
        EXPECT_EQ(all[i].accent, all[i].gradient[all[i].id == "magenta" ? 0 : 1]) << ids[i];
    }
}

TEST(Themes, LookupIsExactWithAuroraFallback) {
    EXPECT_EQ(OTheme::byID("ocean").id, "ocean");
    EXPECT_EQ(OTheme::byID("graphite").ring[0], OColor::auroraBlue);
    // Case counts in the lookup: "Ocean" is as unknown as "neon" and ends at aurora.
    for (const char* id : {"Ocean", "", "neon"}) EXPECT_EQ(OTheme::byID(id).id, "aurora") << id;
}

TEST(Themes, EqualityIsByIdentifierOnly) {
    OTheme copy = OTheme::sunset();
    copy.accent = {0, 0};
    copy.name = "x";
    EXPECT_EQ(copy, OTheme::sunset());
    EXPECT_FALSE(OTheme::sunset() == OTheme::ocean());
}

TEST(Themes, StoreStartsAtAuroraAndKeepsWhatIsSet) {
    EXPECT_EQ(OThemeStore::current().id, "aurora");
    OThemeStore::setCurrent(OTheme::magenta());
    EXPECT_EQ(OThemeStore::current().id, "magenta");
    EXPECT_EQ(OColor::ring(0), OColor::accentPink);
    OThemeStore::setCurrent(OTheme::aurora());
}
