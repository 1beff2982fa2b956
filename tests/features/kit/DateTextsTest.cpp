/*
 * Pins the wording of relative and absolute dates against fixed instants, so the results do not
 * depend on the clock. The first test runs one set of offsets through a table of languages, the
 * second probes the edges between units in English, and the third checks which locale name the
 * chosen interface language yields.
 */
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "features/kit/DateTexts.h"

#include <gtest/gtest.h>

using namespace ovra;
using namespace std::chrono_literals;

// Relative and absolute dates follow each interface language's own wording, never the C locale.
TEST(DateTexts, EveryInterfaceLanguageWritesDatesItsOwnWay) {
    struct Case {
        OLang lang;
        const char *now, *fiveMinutes, *yesterday, *threeDays, *fiveMinutesShort, *dateTime;
    };
    // 2025-12-15 12:00 UTC.
    const WallTime noon = WallTime(1'765'800'000s);
    // Strings are compared exactly, so the no-break spaces are written as escapes; typed plainly
    // they would look like ordinary spaces.
    const Case cases[] = {
        {OLang::zhHans, "现在", "5分钟前", "昨天", "3天前", "5分钟前", "2025年12月15日 12:00"},
        {OLang::zhHant, "現在", "5 分鐘前", "昨天", "3 天前", "5 分鐘前", "2025年12月15日 中午12:00"},
        {OLang::en, "now", "5 minutes ago", "yesterday", "3 days ago", "5 min. ago", "Dec 15, 2025, 12:00\u202fPM"},
        {OLang::ja, "今", "5 分前", "昨日", "3 日前", "5 分前", "2025/12/15 12:00"},
        {OLang::ko, "지금", "5분 전", "어제", "3일 전", "5분 전", "2025. 12. 15. 오후 12:00"},
        {OLang::de, "jetzt", "vor 5 Minuten", "gestern", "vor 3 Tagen", "vor 5 Min.", "15.12.2025, 12:00"},
        {OLang::fr, "maintenant", "il y a 5 minutes", "hier", "il y a 3 jours", "il y a 5\u00a0min", "15 déc. 2025, 12:00"},
        {OLang::es, "ahora", "hace 5 minutos", "ayer", "hace 3 días", "hace 5 min", "15 dic 2025, 12:00"},
        {OLang::ru, "сейчас", "5 минут назад", "вчера", "3 дня назад", "5 мин. назад", "15 дек. 2025\u202fг., 12:00"},
        {OLang::ptBR, "agora", "há 5 minutos", "ontem", "há 3 dias", "há 5 min.", "15 de dez. de 2025, 12:00"},
        {OLang::it, "ora", "5 minuti fa", "ieri", "3 giorni fa", "5 min fa", "15 dic 2025, 12:00"},
    };
    for (const auto& c : cases) {
        const std::string locale(c.lang.localeIdentifier());
        SCOPED_TRACE(locale);
        // The offset is subtracted from noon, so a negative one gives a date in the future.
        const auto wide = [&](auto ago) { return relativeDateText(noon - ago, noon, locale, RelativeUnits::wide); };
        EXPECT_EQ(wide(0s), c.now);
        // 359 seconds still read as 5 minutes, because the unfinished minute is dropped. Likewise
        // the 77 hours below read as 3 days.
        EXPECT_EQ(wide(5min + 59s), c.fiveMinutes);
        EXPECT_EQ(wide(24h), c.yesterday);
        EXPECT_EQ(wide(3 * 24h + 5h), c.threeDays);
        EXPECT_EQ(relativeDateText(noon - 5min, noon, locale, RelativeUnits::short_), c.fiveMinutesShort);
        // The zone is passed explicitly, which keeps the expected 12:00 independent of the
        // machine's own zone.
        EXPECT_EQ(dateTimeText(noon, locale, "UTC"), c.dateTime);
        // A date a little ahead (clocks that disagree) reads as now.
        EXPECT_EQ(wide(-30s), c.now);
    }
}

TEST(DateTexts, BandsPickTheLargestWholeUnit) {
    const WallTime now = WallTime(1'765'800'000s);
    // Neighbouring rows sit on either side of a switch: 59 s stays in seconds and 60 s becomes a
    // minute, 29 days give 4 weeks and 30 days a month. 364 days read as 12 months, which fits
    // months of 30 days (364 / 30 = 12.1) and a year that has not yet begun.
    struct Case {
        std::chrono::seconds ago;
        const char* text;
    } cases[] = {{59s, "59 seconds ago"},         {60s, "1 minute ago"},        {3599s, "59 minutes ago"},
                 {3600s, "1 hour ago"},           {86399s, "23 hours ago"},     {6 * 86400s, "6 days ago"},
                 {7 * 86400s, "last week"},       {29 * 86400s, "4 weeks ago"}, {30 * 86400s, "last month"},
                 {364 * 86400s, "12 months ago"}, {800 * 86400s, "2 years ago"}};
    for (const auto& c : cases) EXPECT_EQ(relativeDateText(now - c.ago, now, "en", RelativeUnits::wide), c.text) << c.ago.count();
}

TEST(DateTexts, TheInterfaceLanguageChoosesTheLocale) {
    OLocale::setCurrent(OLang::ja);
    EXPECT_EQ(interfaceDateLocale(), "ja");
    OLocale::setCurrent(OLang::ptBR);
    EXPECT_EQ(interfaceDateLocale(), "pt_BR");
    // The language is static state that outlives this test, so it is set back to the system choice
    // rather than left on Portuguese for tests that run later.
    OLocale::setCurrent(OLang::system);
}
