#include "design/locale/DesktopEntryLocale.h"

#include <gtest/gtest.h>

using namespace ovra;

// The locale desktop entries' names are read in: the chosen language's usual one, or when the
// app follows the system, the user's own tag of the language in effect.
TEST(DesktopEntryLocale, FromTheInterfaceLanguage) {
    struct Case {
        OLang chosen, effective;
        QStringList tags;
        const char* locale;
    };
    const Case cases[] = {
        {OLang::zhHans, OLang::zhHans, {"de-DE"}, "zh_CN"},
        {OLang::zhHant, OLang::zhHant, {}, "zh_TW"},
        {OLang::en, OLang::en, {"en-GB"}, "en"}, // chosen: the user's region plays no part
        {OLang::ptBR, OLang::ptBR, {}, "pt_BR"},
        {OLang::de, OLang::de, {}, "de"},
        {OLang::system, OLang::zhHant, {"zh-Hant-HK", "en-US"}, "zh_HK"},
        {OLang::system, OLang::zhHant, {"zh-Hant"}, "zh_TW"},
        {OLang::system, OLang::zhHans, {"zh"}, "zh_CN"},
        {OLang::system, OLang::zhHans, {"zh-Hans-SG"}, "zh_SG"},
        {OLang::system, OLang::de, {"sr-Latn-RS", "de_AT.UTF-8"}, "de_AT"},
        {OLang::system, OLang::en, {"en_US.UTF-8@euro"}, "en_US@euro"},
        {OLang::system, OLang::es, {"es-419"}, "es_419"},
        {OLang::system, OLang::ptBR, {"pt-PT"}, "pt_PT"},
        {OLang::system, OLang::zhHans, {"sr-RS"}, "zh_CN"}, // no table for the user's language: the source one
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopEntryLocale(c.chosen, c.effective, c.tags), c.locale) << c.tags.join(',').toStdString();
}
