/*
 * Checks text lookup and formatting from the tables through to Qt's own texts: a bundle of tables
 * is installed, a language is chosen, and the result of oLoc or oLocF is compared with the
 * expected words. Language, bundle, settings and preferred languages are process-wide state, which
 * the fixture resets before and after each test that uses it. Fixture tests that install no bundle
 * read the built-in tables. The check of the system's own language starts this binary again with
 * another environment.
 */
#include "LocaleFixture.h"
#include "common/ByteCountWording.h"
#include "common/ChildProcess.h"
#include "common/OvraLog.h"
#include "design/locale/Localization.h"
#include "design/locale/OLocale.h"
#include "design/locale/PluralRules.h"
#include "design/locale/QtTranslations.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QLocale>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

using namespace ovra;
using ovra::test::LocaleFixture;

namespace {

// Counts lines, not occurrences, and returns 0 when the file cannot be opened, so a log that was
// never written fails a check for 1.
std::size_t countLines(const std::filesystem::path& file, std::string_view needle) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

} // namespace

using OLocaleLookup = LocaleFixture;

TEST_F(OLocaleLookup, CurrentTableThenKey) {
    // Each call adds a folder and returns a bundle over everything written so far, so only the
    // last returned bundle is installed and it serves German as well.
    table("de", R"({"取消": "Abbrechen", "空": "", "数": 3})");
    OLocale::setBundle(table("pt-br", R"({"取消": "Cancelar"})"));

    OLocale::setCurrent(OLang::de);
    EXPECT_EQ(oLoc("取消"), "Abbrechen");
    EXPECT_EQ(oLoc(QStringLiteral("取消")), QStringLiteral("Abbrechen"));
    EXPECT_EQ(oLoc("没有翻译的文字"), "没有翻译的文字");
    EXPECT_EQ(oLoc("空"), "空"); // empty and non-text entries count as missing
    EXPECT_EQ(oLoc("数"), "数");
    EXPECT_EQ(oLocF("已选 %d 项", 3), "已选 3 项");

    // A folder named in lower case still serves the language.
    OLocale::setCurrent(OLang::ptBR);
    EXPECT_EQ(oLoc("取消"), "Cancelar");

    OLocale::setCurrent(OLang::zhHans);
    EXPECT_EQ(oLoc("取消"), "取消");
}

TEST_F(OLocaleLookup, MissingOrBrokenTableShowsKeysAndLogsOnce) {
    test::TempDir logDir;
    // The log file is a process-wide setting. It is saved here and put back before the temporary
    // folder goes away.
    const auto previousLog = LogStore::file();
    LogStore::setFile(logDir / "ovra.jsonl");

    table("de", R"({"取消": "Abbrechen"})");
    OLocale::setBundle(table("ko", "{ not json"));
    // French has no folder at all, Korean has a file that does not parse; both end at the key.
    for (OLang lang : {OLang::fr, OLang::ko}) {
        OLocale::setCurrent(lang);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(oLoc("取消"), "取消");
            EXPECT_EQ(oLocF("已选 %d 项", {i}), "已选 " + std::to_string(i) + " 项");
        }
    }
    LogStore::setFile(previousLog);
    EXPECT_EQ(countLines(logDir / "ovra.jsonl", "找不到语言 fr"), 1u);
    EXPECT_EQ(countLines(logDir / "ovra.jsonl", "语言 ko"), 1u);
}

TEST_F(OLocaleLookup, SystemFollowsPreferredLanguagesWithTables) {
    table("fr", R"({"取消": "Annuler"})");
    table("zh-Hans", R"({"访达": "文件管理器"})");
    OLocale::setBundle(table("de", R"({"取消": "Abbrechen"})"));
    ASSERT_EQ(OLocale::current(), OLang::system);

    // The first entry that can be served wins: pl is not an offered language, fr-CA leads to fr,
    // and de-DE is not chosen although it has a table.
    QStringList preferred{"pl-PL", "ja-JP", "fr-CA", "de-DE"}; // no table for ja
    // The provider refers to the local list, so it must not be called after the test body;
    // TearDown replaces it.
    OLocale::setPreferredLanguages([&] { return preferred; });
    EXPECT_EQ(oLoc("取消"), "Annuler");
    EXPECT_EQ(OLocale::effectiveLanguage(), OLang::fr);

    preferred = {"pl", "C"};
    OLocale::setPreferredLanguages([&] { return preferred; });
    EXPECT_EQ(oLoc("取消"), "取消");
    EXPECT_EQ(oLoc("访达"), "文件管理器"); // the source language's table, not bare keys
    EXPECT_EQ(OLocale::effectiveLanguage(), OLang::zhHans);

    OLocale::setCurrent(OLang::de);
    EXPECT_EQ(OLocale::effectiveLanguage(), OLang::de);
    EXPECT_EQ(OLocale::swiftUILocale().language(), QLocale::German);
    OLocale::setCurrent(OLang::zhHant);
    EXPECT_EQ(OLocale::swiftUILocale().script(), QLocale::TraditionalHanScript);
    OLocale::setCurrent(OLang::system);
    EXPECT_EQ(OLocale::swiftUILocale(), QLocale::system());
    EXPECT_EQ(OLang(OLang::system).nativeName(), "跟随系统");
}

// Run in a child process (below) whose environment names the language: the system's own
// preferred languages decide what "system" shows.
TEST(OLocaleChild, DISABLED_SystemLanguageFromEnvironment) {
    // Both variables are set by the parent test below. In a plain run they are missing and this
    // test would fail, which is why its name carries DISABLED_.
    const char* expected = std::getenv("OVRA_TEST_EXPECT");
    const char* cancel = std::getenv("OVRA_TEST_CANCEL");
    ASSERT_TRUE(expected && cancel);
    EXPECT_EQ(OLocale::effectiveLanguage().id(), expected);
    EXPECT_EQ(oLoc("取消"), cancel);
}

TEST(OLocaleSystem, FollowsLangOfTheProcess) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The language field is the value of LANGUAGE, a list that outranks LANG: with it_IT and
    // "ja:de" Japanese wins. Polish is not offered and falls back to the source language.
    struct Case {
        const char* lang;
        const char* language;
        const char* expect;
        const char* cancel;
    } cases[] = {{"de_DE.UTF-8", "", "de", "Abbrechen"},
                 {"pl_PL.UTF-8", "", "zh-Hans", "取消"},
                 {"it_IT.UTF-8", "ja:de", "ja", "キャンセル"}};
    for (const auto& c : cases) {
        ChildOptions options;
        options.timeout = std::chrono::seconds(60);
        std::map<std::string, std::string> env;
        // The map takes over nothing but these names, so LC_ALL or LC_MESSAGES of the calling
        // shell, which would outrank LANG, are not copied. Unset names are skipped because a null
        // pointer cannot become a std::string.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "PATH"})
            if (const char* v = std::getenv(name)) env[name] = v;
        env["LANG"] = c.lang;
        if (*c.language) env["LANGUAGE"] = c.language;
        env["OVRA_TEST_EXPECT"] = c.expect;
        env["OVRA_TEST_CANCEL"] = c.cancel;
        options.environment = env;
        // The filter has to spell the child test's full name. GoogleTest by default succeeds when
        // a filter matches nothing, so a rename on one side would leave this check empty.
        const auto result = runChild(
            {self, "--gtest_also_run_disabled_tests", "--gtest_filter=OLocaleChild.DISABLED_SystemLanguageFromEnvironment"},
            options);
        EXPECT_TRUE(result.succeeded()) << c.lang << "\n" << result.standardOutput << result.standardError;
    }
}

// Qt's own texts (the file chooser, standard buttons) switch with the interface language.
TEST_F(OLocaleLookup, QtsOwnTextsFollowTheInterfaceLanguage) {
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(); };
    const auto open = [] { return QCoreApplication::translate("QFileDialog", "Open").toStdString(); };
    struct Case {
        OLang lang;
        const char* cancel;
    } cases[] = {{OLang::ja, "キャンセル"}, {OLang::de, "Abbrechen"}, {OLang::zhHans, "取消"},
                 {OLang::en, "Cancel"},     {OLang::zhHant, "取消"},  {OLang::ptBR, "Cancelar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang.id()));
        OLocale::setCurrent(c.lang);
        EXPECT_EQ(cancel(), c.cancel);
    }
    OLocale::setCurrent(OLang::de);
    EXPECT_EQ(open(), "Öffnen");
    // Every language the app offers has Qt's catalogue, except English, Qt's own.
    for (const OLang lang : OLang::allCases())
        if (lang != OLang::system && lang != OLang::en) {
            EXPECT_TRUE(QtTranslations::apply(lang)) << lang.id();
        }
    // The loop ends with Italian installed. For English apply() reports false, as there is no
    // catalogue to load, but it still has to take the Italian one out, or Cancel would stay
    // translated.
    EXPECT_FALSE(QtTranslations::apply(OLang::en));
    EXPECT_EQ(cancel(), "Cancel");
    OLocale::setCurrent(OLang::system);
}

using OLocalePersistence = LocaleFixture;

TEST_F(OLocalePersistence, ChoiceIsStoredUnderOvraLang) {
    const QString file = QString::fromStdString((dir_ / "Ovra.conf").string());
    auto defaults = std::make_shared<Defaults>(file);
    OLocale::setSettings(makeStringSettings(defaults));

    OLocale::setCurrent(OLang::ptBR);
    // A second Defaults on the same file shows that the choice has reached the disk and is not
    // only held in memory by the first.
    EXPECT_EQ(Defaults(file).stringValue("ovra.lang"), "pt-BR");
    OLocale::setCurrent(OLang::system);
    EXPECT_EQ(Defaults(file).stringValue("ovra.lang"), "system");

    defaults->setValue("ovra.lang", "ja");
    OLocale::load();
    EXPECT_EQ(OLocale::current(), OLang::ja);
    defaults->setValue("ovra.lang", "system");
    OLocale::load();
    EXPECT_EQ(OLocale::current(), OLang::system);

    // Unknown values leave the language as it is; so does a missing key.
    OLocale::setCurrent(OLang::it);
    // Each value misses an exact raw value by case, separator or wording; "it" staying in place
    // shows that load() does not fall back to system.
    for (const char* stored : {"PT-BR", "", "english", "De", "zh_Hant"}) {
        defaults->setValue("ovra.lang", stored);
        OLocale::load();
        EXPECT_EQ(OLocale::current(), OLang::it) << stored;
    }
    defaults->remove("ovra.lang");
    OLocale::load();
    EXPECT_EQ(OLocale::current(), OLang::it);
}

using OLocaleFormat = LocaleFixture;

// A translation is used for oLocF only with the same placeholders as its key, in order or
// by position; oLoc still shows it as it stands.
TEST_F(OLocaleFormat, TranslationWithOtherPlaceholdersIsIgnored) {
    // Kinds are compared argument by argument once positions are resolved. "%2$d items in %1$@"
    // takes a text first and a number second, like its key, and is used; "%1$d in %2$@" takes them
    // the other way round and is dropped. %d and %ld both count as whole numbers.
    OLocale::setBundle(table("en", R"({
        "已选 %d 项": "%d selected",
        "已释放 %@ · 清理 %d 项": "Freed %@",
        "文件 %@": "File %@ %@",
        "%@ 中的 %d 项": "%2$d items in %1$@",
        "%@ 中有 %d 个": "%1$d in %2$@",
        "速度 %.1f MB/s": "Speed %d MB/s",
        "进度 %d%%": "Progress %d%%",
        "共 %ld 项": "%d items total"
    })"));
    OLocale::setCurrent(OLang::en);

    // 12.25 is an exact binary value half way between two results, so %.1f rounds it to the even
    // digit and gives 12.2.
    struct Case {
        const char* key;
        std::vector<FormatArg> args;
        const char* expected;
    } cases[] = {
        {"已选 %d 项", {4}, "4 selected"},
        {"已释放 %@ · 清理 %d 项", {"1.2 GB", 3}, "已释放 1.2 GB · 清理 3 项"}, // missing %d
        {"文件 %@", {"a.txt"}, "文件 a.txt"},                                   // extra %@
        {"%@ 中的 %d 项", {"Downloads", 3}, "3 items in Downloads"},            // reordered by position
        {"%@ 中有 %d 个", {"Downloads", 3}, "Downloads 中有 3 个"},             // positions swap the kinds
        {"速度 %.1f MB/s", {12.25}, "速度 12.2 MB/s"},                          // a number kind changed
        {"进度 %d%%", {50}, "Progress 50%"},
        {"共 %ld 项", {7}, "7 items total"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oLocF(c.key, c.args), c.expected) << c.key;
        EXPECT_EQ(oLocF(QString::fromUtf8(c.key), c.args), QString::fromUtf8(c.expected)) << c.key;
    }
    EXPECT_EQ(oLoc("文件 %@"), "File %@ %@");
    EXPECT_EQ(oLocF("未翻译 %d", 3), "未翻译 3");
}

TEST_F(OLocaleFormat, GermanProcessLocaleKeepsCFormatting) {
    // setlocale returns a pointer whose text a later call may overwrite, so the name is copied
    // before the locale is changed.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    // Either name may be missing on a machine; a failed call leaves the locale unchanged, and the
    // test goes on with Qt's German default.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE");
    const QLocale savedQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    OLocale::setCurrent(OLang::de);
    // German habits would give 12.345 and 1234,6; the expected texts keep plain digits and the
    // decimal point.
    EXPECT_EQ(oLocF("已释放 %@ · 清理 %d 项", "1.5 GB", 12345), "1.5 GB freigegeben · 12345 Objekte bereinigt");
    EXPECT_EQ(oLocF(QStringLiteral("已释放 %@ · 清理 %d 项"), QStringLiteral("2 MB"), 1234567),
              QStringLiteral("2 MB freigegeben · 1234567 Objekte bereinigt"));
    EXPECT_EQ(oLocF("%d 天 %d 小时", {3, 14}), "3 T. 14 Std.");
    EXPECT_EQ(oLocF("速度 %.1f MB/s", 1234.56), "速度 1234.6 MB/s");
    EXPECT_EQ(oLocF(std::string("占用 %.2f%%"), 99.5f), "占用 99.50%");

    QLocale::setDefault(savedQt);
    std::setlocale(LC_ALL, savedC.c_str());
    if (!german) GTEST_LOG_(INFO) << "no German C locale installed; checked with the German Qt locale only";
}

using OLocaleThreads = LocaleFixture;

TEST_F(OLocaleThreads, LookupsWhileTheLanguageChanges) {
    // These are the answers of the four states in the cycle; system counts as Chinese because pl
    // is not offered. Any other text would mean that a lookup caught a language change half way.
    const std::set<std::string> cancel{"取消", "Abbrechen", "Cancel", "キャンセル"};
    const std::set<std::string> freed{"已释放 1 GB · 清理 2 项", "1 GB freigegeben · 2 Objekte bereinigt",
                                      "Freed 1 GB · 2 items cleaned", "1 GB を解放 · 2 件をクリーンアップ"};
    OLocale::setPreferredLanguages([] { return QStringList{"pl"}; });
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (!cancel.count(oLoc("取消"))) ++bad;
                if (!freed.count(oLocF("已释放 %@ · 清理 %d 项", "1 GB", 2))) ++bad;
                (void)OLocale::effectiveLanguage();
                ++lookups;
            }
        });
    const OLang cycle[] = {OLang::de, OLang::en, OLang::system, OLang::ja};
    // Runs at least 400 changes and goes on until the readers have done 100 lookups, so that
    // slow-starting threads still overlap with the changes.
    for (int i = 0; i < 400 || lookups.load() < 100; ++i) OLocale::setCurrent(cycle[i % 4]);
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(PluralRules, WholeCountsByLanguage) {
    using P = PluralCategory;
    struct Case {
        const char* language;
        std::int64_t count;
        P category;
    };
    // Russian goes by the last digits: 21 ends in 1 and is one, 24 ends in 4 and is few, but 11,
    // 12 and 111 end in a teen and are many. The sign is ignored, so -1 is one in English; French
    // and Portuguese count 0 as one.
    const Case cases[] = {
        {"en", 1, P::one},    {"en", 0, P::other},  {"en", 2, P::other},      {"en", -1, P::one},       {"de", 1, P::one},
        {"de", 21, P::other}, {"es", 1, P::one},    {"it", 11, P::other},     {"fr", 0, P::one},        {"fr", 1, P::one},
        {"fr", 2, P::other},  {"pt-BR", 0, P::one}, {"pt-BR", 2, P::other},   {"ru", 1, P::one},        {"ru", 21, P::one},
        {"ru", 11, P::many},  {"ru", 2, P::few},    {"ru", 24, P::few},       {"ru", 12, P::many},      {"ru", 5, P::many},
        {"ru", 111, P::many}, {"ru", 0, P::many},   {"zh-Hans", 1, P::other}, {"zh-Hant", 1, P::other}, {"ja", 1, P::other},
        {"ko", 1, P::other},
    };
    for (const auto& c : cases) EXPECT_EQ(pluralCategory(c.language, c.count), c.category) << c.language << " " << c.count;
}

TEST_F(OLocaleLookup, CountsTakeTheFormOfTheirPluralCategory) {
    table("en", R"({"%d 项": "%d items", "%d 项#one": "%d item", "已释放 %@ · 清理 %d 项": "Freed %@ · %d items",
                    "已释放 %@ · 清理 %d 项#one": "Freed %@ · %d item", "%d 字节": "%d bytes", "%d 字节#one": "%d byte"})");
    // A category without its own entry falls back to the plain key: 11 is many in Russian and
    // takes "%d объектов", and a count of 1 byte is one but, with no #one entry, takes "%d байт".
    table("ru", R"({"%d 项": "%d объектов", "%d 项#one": "%d объект", "%d 项#few": "%d объекта",
                    "%d 字节": "%d байт", "%d 字节#few": "%d байта"})");
    OLocale::setBundle(table("ja", R"({"%d 项": "%d 件", "%d 项#one": "ignored"})"));
    struct Case {
        OLang lang;
        std::int64_t count;
        const char* text;
        const char* bytes;
    };
    const Case cases[] = {
        {OLang::en, 1, "1 item", "1 byte"},         {OLang::en, 0, "0 items", "0 bytes"},
        {OLang::en, 400, "400 items", "400 bytes"}, {OLang::ru, 1, "1 объект", "1 байт"},
        {OLang::ru, 3, "3 объекта", "3 байта"},     {OLang::ru, 11, "11 объектов", "11 байт"},
        {OLang::ja, 1, "1 件", "1 字节"}, // no plural in Japanese; no translation: the key
        {OLang::zhHans, 400, "400 项", "400 字节"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OLocale::setCurrent(c.lang);
        EXPECT_EQ(oLocF("%d 项", c.count), c.text);
        EXPECT_EQ(byteCountWords(c.count), c.bytes); // what formattedBytes shows under 1 KB
    }
    OLocale::setCurrent(OLang::en);
    // The count is the first number among the arguments.
    EXPECT_EQ(oLocF("已释放 %@ · 清理 %d 项", "2 MB", 1), "Freed 2 MB · 1 item");
}

// The shipped tables give a count of one its singular wherever the language inflects, and keep
// the plural for the other counts (French and Portuguese count 0 with 1).
TEST_F(OLocaleLookup, ShippedTablesInflectCountsOfOne) {
    // With no bundle installed after the reset, these expectations are tied to the wording of the
    // built-in tables: changing a translation there means changing it here.
    struct Case {
        OLang lang;
        const char* key;
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {OLang::en, "%d 个应用", 1, "1 app"},
        {OLang::en, "%d 个应用", 2, "2 apps"},
        {OLang::en, "%d 逻辑核心", 1, "1 logical core"},
        {OLang::en, "%d 项已放回原位", 1, "1 item put back where it was"},
        {OLang::en, "%d 项已放回原位", 3, "3 items put back where they were"},
        {OLang::de, "%d 个应用", 1, "1 App"},
        {OLang::de, "完成 %d 项维护", 1, "1 Wartungsaufgabe erledigt"},
        {OLang::de, "完成 %d 项维护", 4, "4 Wartungsaufgaben erledigt"},
        {OLang::de, "已卸载 %d 项 · 可在废纸篓恢复", 1, "1 Objekt deinstalliert · im Papierkorb wiederherstellbar"},
        {OLang::fr, "%d 核", 1, "1 cœur"},
        {OLang::fr, "%d 核", 0, "0 cœur"},
        {OLang::fr, "%d 核", 2, "2 cœurs"},
        {OLang::es, "%d 逻辑核心", 1, "1 núcleo lógico"},
        {OLang::es, "已选 %d 项", 5, "5 seleccionados"},
        {OLang::it, "已选 %d 项", 1, "1 selezionato"},
        {OLang::ptBR, "%d 核心", 1, "1 núcleo"},
        {OLang::ptBR, "%d 个应用支持自更新", 1, "1 app com atualização própria"},
        {OLang::ru, "%d 字节", 1, "1 байт"},
        {OLang::ru, "%d 字节", 3, "3 байта"},
        {OLang::ru, "%d 字节", 25, "25 байт"},
        {OLang::ja, "%d 个应用", 1, "1 個のアプリ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang.id()) + " " + c.key);
        OLocale::setCurrent(c.lang);
        EXPECT_EQ(oLocF(c.key, c.count), c.text);
    }
    // The count that agrees is the first number, after any texts.
    OLocale::setCurrent(OLang::fr);
    // The text "5 Mo" starts with a digit but is not a number argument, so the 1 decides and the
    // singular "nettoyage" is used.
    EXPECT_EQ(oLocF("累计释放 %@ · 共 %d 次清理", "5 Mo", 1), "5 Mo libérés au total · 1 nettoyage");
    OLocale::setCurrent(OLang::ptBR);
    EXPECT_EQ(oLocF("已释放 %@ · 清理 %d 项", "2 MB", 1), "2 MB liberados · 1 item limpo");
}
