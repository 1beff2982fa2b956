/*
 * Checks the plain functions behind the cleaning screens: the health score with its colours and
 * status text, the split of a size text into number and unit, the facts shown on an idle module
 * page, and the mapping of symbol names to drawable ones. Each test hands literal input to a
 * function and compares what comes back, with no window or scan involved. The score, band and size
 * tests walk tables of cases, and a failing row prints its input. The tests share no state and can
 * run in any order.
 */
#include "design/symbols/OSymbol.h"
#include "design/tokens/OColor.h"
#include "features/cleaning/CleaningFigures.h"
#include "features/cleaning/CleaningSymbols.h"
#include "infrastructure/cleaning/CleaningRecord.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ovra;
using namespace std::chrono_literals;

TEST(HealthScoreTest, ScoresAcrossDiskAndMemoryUse) {
    struct Case {
        // Fractions of use, where 1 is full. Values outside 0 to 1 are tested too: 3 and 3 score
        // 20, below the 42 of 1 and 1, so excess use is not simply cut to 1, while -1 and NAN both
        // score 100.
        double disk, mem;
        int score;
    } cases[] = {
        {0, 0, 100},  {0.6, 0.7, 100}, {0.8, 0.5, 82}, {0.9, 0.85, 62}, {1, 1, 42},       {0.7, 0.7, 91},
        {0.6, 1, 78}, {3, 3, 20},      {-1, -1, 100},  {NAN, NAN, 100}, {0.999, 0.0, 64},
    };
    for (const auto& c : cases) EXPECT_EQ(healthScore(c.disk, c.mem), c.score) << c.disk << " " << c.mem;
}

TEST(HealthScoreTest, ColourAndTextBandsUseTheirOwnThresholds) {
    struct Case {
        // The rows sit on both sides of each threshold. Colour changes at 80 and 60, text at 85
        // and 65, so 84 is still the good colour but already has the second text.
        int score;
        HealthColorBand band;
        const char* text;
    } cases[] = {
        {100, HealthColorBand::good, "你的电脑状态很好"},  {85, HealthColorBand::good, "你的电脑状态很好"},
        {84, HealthColorBand::good, "运行顺畅，仍可优化"}, {80, HealthColorBand::good, "运行顺畅，仍可优化"},
        {79, HealthColorBand::fair, "运行顺畅，仍可优化"}, {65, HealthColorBand::fair, "运行顺畅，仍可优化"},
        {64, HealthColorBand::fair, "建议清理，释放空间"}, {60, HealthColorBand::fair, "建议清理，释放空间"},
        {59, HealthColorBand::poor, "建议清理，释放空间"}, {20, HealthColorBand::poor, "建议清理，释放空间"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(healthColorBand(c.score), c.band) << c.score;
        EXPECT_STREQ(healthStatusKey(c.score), c.text) << c.score;
    }
    // One score from inside each band: 90 is good, 70 fair and 50 poor.
    EXPECT_EQ(healthColors(90), (ODynColors{OColor::accentTeal, OColor::success}));
    EXPECT_EQ(healthColors(70), OColor::ringColors());
    EXPECT_EQ(healthColors(50), (ODynColors{OColor::warning, OColor::accentPink}));
}

TEST(HeroBytesTest, SplitsNumberFromUnit) {
    struct Case {
        const char* text;
        // Without a unit the second part is empty, as for "512". Text of spaces alone comes back
        // whole as the number instead of being split at a space.
        HeroBytesParts parts;
    } cases[] = {
        {"1.2 GB", {"1.2", "GB"}}, {"0 B", {"0", "B"}}, {"512", {"512", ""}}, {"", {"", ""}}, {"   ", {"   ", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitHeroBytes(c.text), c.parts) << c.text;
}

namespace {
// Sets just the three fields these tests rely on; the rest of the record keeps its defaults.
CleaningRecord rec(const std::string& module, std::int64_t bytes, WallTime date) {
    CleaningRecord r;
    r.module = module;
    r.reclaimedBytes = bytes;
    r.date = date;
    return r;
}
} // namespace

TEST(IdleFactsTest, IntentFactThenTheModulesLastCleanThatFreedSpace) {
    // Read once, so the date expected below equals the record's date exactly.
    const auto now = WallClock::now();
    const std::vector<CleaningRecord> records{
        rec("隐私", 900, now - 1min),    // another module, newer
        rec("系统垃圾", 0, now - 2min),  // nothing freed: passed over
        rec("系统垃圾", 4096, now - 3h), // the one
        rec("系统垃圾", 8192, now - 48h),
    };
    auto facts = idleFacts(DeleteIntent::trash, std::string("系统垃圾"), records);
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0].kind, IdleFactKind::trashIntent);
    EXPECT_EQ(facts[0].icon, "arrow.uturn.backward.circle");
    EXPECT_EQ(facts[1].kind, IdleFactKind::lastClean);
    EXPECT_EQ(facts[1].reclaimedBytes, 4096);
    EXPECT_EQ(facts[1].date, now - 3h);

    // No record belongs to this module, so there is no last clean to report and the intent fact
    // stands alone.
    facts = idleFacts(DeleteIntent::permanent, std::string("废纸篓"), records);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].kind, IdleFactKind::permanentIntent);
    EXPECT_EQ(facts[0].icon, "exclamationmark.shield");

    // No catalogue entry: the intent fact alone, even with matching records.
    EXPECT_EQ(idleFacts(DeleteIntent::trash, std::nullopt, records).size(), 1u);
}

// Every symbol the scanners, the definitions and the cleaning screens name is drawn as itself or
// a relative, never as the symbol set's placeholder.
TEST(CleaningSymbolsTest, EveryNamedSymbolIsDrawable) {
    for (const char* name : {"hand.raised",
                             "binoculars",
                             "arrow.uturn.backward.circle",
                             "exclamationmark.shield",
                             "clock.arrow.circlepath",
                             "icloud.and.arrow.down",
                             "shippingbox",
                             "archivebox",
                             "clock",
                             "doc.text",
                             "exclamationmark.triangle",
                             "globe",
                             "hammer",
                             "iphone",
                             "lock.shield",
                             "photo",
                             "terminal",
                             "text.cursor",
                             "trash",
                             "trash.circle",
                             "doc.viewfinder",
                             "doc.on.doc",
                             "photo.on.rectangle.angled",
                             "magnifyingglass",
                             "folder.fill"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OSymbol::has(drawableSymbol(name)));
    }
    // The three outcomes: a name drawn as itself, one replaced by a relative, and an unknown one
    // that falls back to the folder.
    EXPECT_EQ(drawableSymbol("trash.circle"), "trash.circle");
    EXPECT_EQ(drawableSymbol("photo"), "photo.fill");
    EXPECT_EQ(drawableSymbol("no.such.symbol"), "folder.fill");
}
