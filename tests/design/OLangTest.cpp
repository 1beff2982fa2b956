/*
 * Checks the list of offered languages, how a system language tag is mapped to one of them, and
 * that the compiled-in tables are complete. Raw values are identifiers and match exactly, whereas
 * tags from the system are matched loosely.
 */
#include "design/locale/Localization.h"
#include "design/locale/OLang.h"
#include "design/locale/OLocale.h"
#include "design/locale/StringsBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace ovra;

TEST(OLang, CasesInPickerOrderWithExactRawValues) {
    const auto& all = OLang::allCases();
    ASSERT_EQ(all.size(), 12u);
    std::string ids;
    for (OLang lang : all) ids += std::string(lang.id()) + " ";
    EXPECT_EQ(ids, "system zh-Hans zh-Hant en ja ko de fr es ru pt-BR it ");

    for (OLang lang : all) {
        EXPECT_EQ(OLang::fromRawValue(lang.rawValue()), lang);
        EXPECT_EQ(std::hash<OLang>{}(lang), std::hash<std::string_view>{}(lang.id()));
    }
    for (const char* bad : {"PT-BR", "pt-br", "", "english", "System", "zh_Hans", " en"})
        EXPECT_FALSE(OLang::fromRawValue(bad).has_value()) << bad;
}

TEST(OLang, NativeNamesAndLocales) {
    EXPECT_EQ(OLang(OLang::zhHant).nativeName(), "繁體中文");
    EXPECT_EQ(OLang(OLang::ptBR).nativeName(), "Português (Brasil)");
    EXPECT_EQ(OLang(OLang::ptBR).localeIdentifier(), "pt_BR");
    EXPECT_EQ(OLang(OLang::zhHans).localeIdentifier(), "zh_Hans");
    EXPECT_EQ(OLang(OLang::system).localeIdentifier(), "");
}

// Charset and modifier are cut off and case is ignored, so RU gives ru. For Chinese a script
// outranks the region: zh-HK alone is Traditional, but zh-Hans-HK is Simplified. pt-PT ends at
// pt-BR, the one Portuguese on offer, and "system" is no tag although it is a valid raw value.
TEST(OLang, TagsOfPreferredLanguages) {
    struct Case {
        const char* tag;
        std::optional<OLang> lang;
    } cases[] = {
        {"de-DE", OLang::de},
        {"de_AT.UTF-8", OLang::de},
        {"en", OLang::en},
        {"fr_CA@euro", OLang::fr},
        {"zh-CN", OLang::zhHans},
        {"zh_TW.UTF-8", OLang::zhHant},
        {"zh-Hant-HK", OLang::zhHant},
        {"zh-Hans-HK", OLang::zhHans},
        {"zh-HK", OLang::zhHant},
        {"zh", OLang::zhHans},
        {"pt-PT", OLang::ptBR},
        {"pt_BR", OLang::ptBR},
        {"ja-JP", OLang::ja},
        {"ko", OLang::ko},
        {"RU", OLang::ru},
        {"it-CH", OLang::it},
        {"es-419", OLang::es},
        {"pl-PL", std::nullopt},
        {"C", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {"system", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OLocale::languageForTag(QString::fromUtf8(c.tag)), c.lang) << c.tag;
}

// Every offered language has a compiled-in table, and no translation changes its key's
// placeholders (the guard would silently drop it).
TEST(OLang, BuiltInTablesCoverEveryLanguage) {
    auto bundle = StringsBundle::builtIn();
    for (OLang lang : OLang::allCases()) {
        if (lang == OLang::system) continue;
        SCOPED_TRACE(std::string(lang.id()));
        ASSERT_TRUE(bundle->has(lang.id()));
        auto table = bundle->table(lang.id());
        ASSERT_TRUE(table);
        // The keys are themselves Simplified Chinese text, so that table may be empty.
        if (lang != OLang::zhHans) {
            EXPECT_GT(table->size(), 0u);
        }

        QFile file(bundle->root() + "/" + QString::fromUtf8(lang.id().data(), lang.id().size()) + ".lproj/Localizable.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
        // Equal counts show that no entry of the file was lost on loading.
        EXPECT_EQ(static_cast<std::size_t>(entries.size()), table->size());
        // format() yields nothing when a translation's placeholders differ from its key's, so each
        // key is tried and named in the failure.
        for (auto it = entries.begin(); it != entries.end(); ++it)
            EXPECT_TRUE(table->format(it.key().toStdString())) << it.key().toStdString();
    }
}
